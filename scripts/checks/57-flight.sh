# A real flight, live: panelhost runs JSBSim (from the Debian package
# flightgear, installed by scripts/setup.sh) as its child on our aircraft.
# - every flight that starts on the ground stands at rest on its gear from
#   its first step: no drop, no rocking, no airspeed (scripts/lib/ground_rest.py);
# - the terrain flight flown live says the same GPWS call-outs, in the same
#   order and within half a second, as its recording replayed in the tests;
# - a script JSBSim refuses stops the run before anything is written (exit 2,
#   JSBSim's own words quoted);
# - JSBSim killed in the middle of a paced flight stops the run (exit 1), no
#   trace left.
# After each run no JSBSim of ours is left running.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/flight_check.sh
flight_check_start 57-flight

python3 scripts/lib/ground_rest.py "$jsbsim" "$work"

# The GPWS call-outs of a trace: "seconds name" each time one starts after another.
callouts() {
  python3 - "$1" <<'PY'
import json, sys
prev = None
for line in open(sys.argv[1]):
    d = json.loads(line)
    for s in d["sounds"]:
        if s["result"] == "started" and s["sound"] != "alt" and s["sound"] != prev:
            print((d["clock_ms"] - 1000) / 1000, s["sound"])
            prev = s["sound"]
PY
}

f=scenarios/flights/50-terrain-gpws
"$panelhost" run $f.json --flight $f.xml --trace "$work/live.jsonl" 2>"$work/live.err" || { cat "$work/live.err"; exit 1; }
"$panelhost" run $f.json --flight $f.csv --trace "$work/replay.jsonl" 2>/dev/null
if pgrep -f -- "--script=$PWD/$f.xml" >/dev/null; then echo "57-flight: JSBSim outlived the run"; exit 1; fi
callouts "$work/live.jsonl" >"$work/live.txt"
callouts "$work/replay.jsonl" >"$work/replay.txt"
python3 - "$work/live.txt" "$work/replay.txt" <<'PY'
import sys
live = [l.split() for l in open(sys.argv[1])]
replay = [l.split() for l in open(sys.argv[2])]
assert [n for _, n in live] == [n for _, n in replay], f"live {live}\nrecorded {replay}"
for (a, n), (b, _) in zip(live, replay):
    assert abs(float(a) - float(b)) <= 0.5, f"{n}: live at {a} s, recorded at {b} s"
print(f"57-flight: live terrain flight: {len(live)} call-outs as recorded:", " ".join(n for _, n in live))
PY

# A script JSBSim refuses.
printf '<?xml version="1.0"?>\n<runscript name="broken">\n  <use aircraft="no-such-aircraft" initialize="x"/>\n</runscript>\n' >"$work/broken.xml"
set +e
"$panelhost" run $f.json --flight "$work/broken.xml" --trace "$work/broken.jsonl" 2>"$work/broken.err"
code=$?
set -e
[ "$code" = 2 ] || { echo "57-flight: a broken script gave exit $code, not 2"; cat "$work/broken.err"; exit 1; }
grep -q "JSBSim exited with status" "$work/broken.err" || { echo "57-flight: no cause named:"; cat "$work/broken.err"; exit 1; }
[ ! -e "$work/broken.jsonl" ] || { echo "57-flight: a trace was left by the refused flight"; exit 1; }
echo "57-flight: a broken script: exit 2, $(head -c 160 "$work/broken.err" | tr '\n' ' ')"

# JSBSim killed while a paced flight runs.
"$panelhost" run scenarios/flights/30-cruise-turns.json --flight scenarios/flights/30-cruise-turns.xml --realtime \
  --trace "$work/killed.jsonl" 2>"$work/killed.err" &
host=$!
pids+=("$host")
killed_flight_ends_cleanly 57-flight "$host" 2 "$work/killed.err" "$work/killed.jsonl" || exit 1
echo "57-flight: JSBSim killed mid-flight: exit 1, $(head -c 120 "$work/killed.err")"
