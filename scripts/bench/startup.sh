#!/usr/bin/env bash
# Whole processes, start to exit, against sox converting the same file:
#   sox      sox FILE -t raw -e signed-integer -b 16 OUT   (the yardstick)
#   wave     panelhost wave FILE --pcm OUT                 (same samples, checked first)
#   gauges   panelhost gauges                              (loads the module, draws nothing)
#   start    panelhost run of one frame with all 26 gauges and the nine call-outs
# FILE is ten seconds of 44.1 kHz stereo IMA ADPCM. The four run in turns,
# the order rotating each round; the figures are medians of ROUNDS rounds, and
# each ratio the median of the rounds' own ratios to sox, so that a machine
# whose speed drifts moves both sides alike.
#   scripts/bench/startup.sh [BUILD_DIR]    (default build/default; ROUNDS=31)
# A measurement, not a test: it judges nothing and is no part of the checks.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/need_tool.sh
help_if_asked "$0" "${1:-}"
build=${1:-build/default}
rounds=${ROUNDS:-31}
panelhost=$build/panelhost/panelhost
need_built startup.sh "$panelhost" "$build" panelhost
need_tool startup.sh sox sox 2
need_tool startup.sh python3 python3 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -V1 -R -n -r 44100 -c 2 -b 32 -e floating-point "$work/src.wav" synth 10 sine 300:5000 whitenoise vol 0.8
sox -V1 -R -D "$work/src.wav" -e ima-adpcm "$work/ima.wav"
echo '{"description": "module start: all gauges, the call-outs, one frame", "steps": [{"frames": 1}]}' \
  >"$work/start.json"

# Both sides do the same work: the same samples.
sox -D "$work/ima.wav" -t raw -e signed-integer -b 16 "$work/sox.raw"
"$panelhost" wave "$work/ima.wav" --pcm "$work/ours.raw" >/dev/null
if ! cmp -s "$work/sox.raw" "$work/ours.raw"; then
  echo "startup.sh: panelhost wave and sox give different samples for $work/ima.wav" >&2
  exit 1
fi

python3 - "$rounds" "$panelhost" "$work" <<'PY'
import statistics, subprocess, sys, time

rounds, panelhost, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
commands = {
    "sox": ["sox", "-D", f"{work}/ima.wav", "-t", "raw", "-e", "signed-integer", "-b", "16", f"{work}/sox.raw"],
    "wave": [panelhost, "wave", f"{work}/ima.wav", "--pcm", f"{work}/ours.raw"],
    "gauges": [panelhost, "gauges"],
    "start": [panelhost, "run", f"{work}/start.json"],
}
names = list(commands)


def run_ms(name):
    t0 = time.perf_counter()
    rc = subprocess.run(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    t1 = time.perf_counter()
    if rc != 0:
        sys.exit(f"startup.sh: {' '.join(commands[name])} exited with {rc}")
    return (t1 - t0) * 1000


for name in names:   # one warm-up each: files in the page cache
    run_ms(name)
times = {n: [] for n in names}
for r in range(rounds):
    order = names[r % len(names):] + names[:r % len(names)]
    for name in order:
        times[name].append(run_ms(name))

print(f"{rounds} rounds, whole processes, milliseconds (min / median / max), ratio to sox (median of rounds)")
for name in names:
    t = times[name]
    ratio = statistics.median(a / b for a, b in zip(t, times["sox"]))
    print(f"  {name:7s} {min(t):7.2f} {statistics.median(t):7.2f} {max(t):7.2f}   x{ratio:.2f}   "
          + " ".join(commands[name][:2]))
PY
