#!/usr/bin/env bash
# How fast a flight drives the cockpit, as whole processes:
# - `run` of the terrain flight (320 flight seconds, 5,819 frames of all 26
#   gauges, trace written to a file), live from JSBSim and replayed from its
#   recording: flight seconds per wall second (best of ROUNDS);
# - closed loop (`--closed-loop`, JSBSim held and flown in step with the
#   frames): the ILS flown from the cockpit (scenarios/closed-loop/), flight
#   seconds per wall second (best of ROUNDS);
# - real-time mode (`--realtime`, JSBSim paced too) over PACED seconds of the
#   cruise flight: how late each frame's values were against the real clock
#   (panelhost's own report), and wall time against flight time over the run.
# BUILD_DIR (default build/default), ROUNDS (default 3), PACED (default 30).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
rounds=${ROUNDS:-3}
paced=${PACED:-30}
panelhost=$build/panelhost/panelhost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
f=scenarios/flights/50-terrain-gpws
span=$(python3 -c "import json; print(json.load(open('$f.json'))['steps'][0]['frames'] * 55 / 1000)")

best() {   # best wall time of $rounds runs of the command
  local b=""
  for _ in $(seq "$rounds"); do
    local s e
    s=$(date +%s.%N)
    "$@" 2>/dev/null
    e=$(date +%s.%N)
    b=$(python3 -c "t=$e-$s; b='$b'; print(t if not b else min(t, float(b)))")
  done
  echo "$b"
}
for source in xml csv; do
  t=$(best "$panelhost" run $f.json --flight $f.$source --trace "$work/t.jsonl")
  python3 -c "print(f'run --flight $f.$source (trace): {$span:.0f} flight s in {$t:.2f} wall s: {$span/$t:.0f} flight s per wall s')"
done

d=scenarios/closed-loop
loop_span=$(python3 -c "import json; print(sum(s.get('frames', 0) for s in json.load(open('$d/20-ils-approach.json'))['steps']) * 55 / 1000)")
t=$(best "$panelhost" run $d/20-ils-approach.json --flight $d/approach.xml --closed-loop --trace "$work/t.jsonl")
python3 -c "print(f'run --closed-loop $d/approach.xml (trace): {$loop_span:.0f} flight s in {$t:.2f} wall s: {$loop_span/$t:.0f} flight s per wall s')"

frames=$((paced * 1000 / 55))
printf '{"frame_ms": 55, "steps": [{"frames": %d}]}\n' "$frames" >"$work/paced.json"
s=$(date +%s.%N)
"$panelhost" run "$work/paced.json" --flight scenarios/flights/30-cruise-turns.xml --realtime --trace "$work/p.jsonl" \
  2>"$work/paced.err"
e=$(date +%s.%N)
grep "flight pacing" "$work/paced.err" | sed 's/^panelhost run: /--realtime: /'
python3 -c "
flight = ($frames - 1) * 0.055
wall = $e - $s
print(f'--realtime: {flight:.3f} flight s of frames took {wall:.3f} wall s (start-up included): {(wall - flight) * 1000:.0f} ms over the run')"
