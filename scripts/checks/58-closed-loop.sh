# The cockpit flies the aircraft: panelhost runs JSBSim (from the Debian
# package flightgear, installed by scripts/setup.sh) with its input socket
# open, and the scenario's clicks reach it as commands (run --closed-loop).
# One flight from the cockpit (scenarios/closed-loop/), checked on what
# JSBSim flew (its recording) and what the cockpit showed (the trace):
# - HDG engaged turns to the bug (330) and holds it within 2 deg;
# - ALT SEL climbs to the preselect (9,000 ft) and captures it within 50 ft;
#   the EADI shows ALT SEL while climbing and ALT from the capture, within a
#   second of the aircraft's own;
# - the gear handle lowers the gear: the green lights come on when the real
#   gear locks down, the red while it travels;
# - AP off: the disconnect warning sounds, once.
# - the baro knob (three clicks up) sets the aircraft's altimeter setting, and
#   the standby attitude indicator shows it: 1016 hPa;
# - the ILS (below);
# - the engines started from the overhead, each on its own (below);
# - a whole flight, cold and dark to landing (below).
# - the same scenario flown twice at once flies the same flight.
# Bad input: the landing lights, which the flight model has not, are said and
# dropped; clicks after the flight's script has ended are said and dropped and
# the run ends well (exit 0); a recording cannot be flown closed-loop (exit 2); JSBSim killed
# in the middle stops the run (exit 1, named). No JSBSim of ours is left.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/flight_check.sh
flight_check_start 58-closed-loop

d=scenarios/closed-loop
# The flights share nothing and each flies in step with its own JSBSim: the
# longest, the whole flight (below), takes off now on the other core and is
# checked in its turn.
"$panelhost" run $d/40-cold-to-landing.json --flight $d/cold-dark.xml --closed-loop --trace "$work/w.jsonl" \
  --trace-gauges EADI,EHSI --record-flight "$work/w.csv" 2>"$work/w.err" &
whole_flight=$!
pids+=("$whole_flight")
# The same scenario flies the same flight, however busy the machine: the
# HDG flight is flown twice at once, beside the whole flight, and the two
# recordings must be the same to the last digit.
"$panelhost" run $d/10-hdg-alt-sel.json --flight $d/cruise.xml --closed-loop --record-flight "$work/f2.csv" \
  2>"$work/run2.err" &
again=$!
pids+=("$again")
"$panelhost" run $d/10-hdg-alt-sel.json --flight $d/cruise.xml --closed-loop --trace "$work/t.jsonl" \
  --record-flight "$work/f.csv" 2>"$work/run.err" || { cat "$work/run.err"; exit 1; }
wait "$again" || { cat "$work/run2.err"; exit 1; }
cmp -s "$work/f.csv" "$work/f2.csv" || {
  echo "58-closed-loop: FAIL the HDG flight flown twice flew two flights: the recordings part at line" \
    "$(cmp "$work/f.csv" "$work/f2.csv" | sed 's/.*line //')"; exit 1; }
echo "58-closed-loop: the HDG flight flown twice at once: the same flight, sample for sample ($(wc -l <"$work/f.csv") samples)"
if pgrep -f -- "--script=$PWD/$d/cruise.xml" >/dev/null; then echo "58-closed-loop: JSBSim outlived the run"; exit 1; fi
python3 - "$work/t.jsonl" "$work/f.csv" <<'PY'
import json, sys
sys.path.insert(0, "scripts/lib")
from flight_csv import read_flight
flight = read_flight(sys.argv[2])
def at(t):
    return min(flight, key=lambda s: abs(s["Time"] - t))

# A click happens before the next frame: it takes the time of the frame before it.
frames, clicks, last = [], [], 1000
for line in open(sys.argv[1]):
    d = json.loads(line)
    if "gauges" in d:
        last = d["clock_ms"]
        frames.append(d)
    else:
        d["clock_ms"] = last
        clicks.append(d)
def t(d):
    return (d["clock_ms"] - 1000) / 1000
def element(f, gauge, n):
    return next(e for e in f["gauges"][gauge] if e["n"] == n)
key_times = {}
for d in frames + clicks:
    for k in d["key_events"]:
        key_times.setdefault(k["id"], t(d))
gear_click, ap_off = key_times["0x10022"], key_times["0x1002c"]

# HDG: from 45 s after engagement until the autopilot is switched off.
hdg = [abs((s["attitude/psi-deg"] - 330 + 180) % 360 - 180) for s in flight if 50 <= s["Time"] <= ap_off - 0.5]
assert hdg and max(hdg) <= 2, f"heading off the bug by up to {max(hdg):.2f} deg"

# ALT SEL: the aircraft's capture (its set vertical speed cleared) and the EADI's ALT.
captured = next(s["Time"] for s in flight if s["Time"] > 3 and s["ap/alt-hold"] > 0.5 and s["ap/vs-target-fpm"] == 0)
mode = [(t(f), element(f, "EADI", 40)) for f in frames]
sel = [tt for tt, e in mode if e["shown"] and e["value"] == 0]
alt = [tt for tt, e in mode if e["shown"] and e["value"] == 1 and tt > 3]
assert sel and alt, "the EADI never showed ALT SEL then ALT"
assert max(sel) < min(alt), "ALT SEL shown after ALT"
assert abs(min(alt) - captured) <= 1.0, f"ALT shown at {min(alt):.2f} s, the aircraft captured at {captured:.2f} s"
after = [abs(s["position/h-sl-ft"] - 9000) for s in flight if captured + 25 <= s["Time"] <= ap_off - 0.5]
assert after and max(after) <= 50, f"off 9,000 ft by up to {max(after):.0f} ft after the capture"
peak = max(s["position/h-sl-ft"] for s in flight if s["Time"] <= ap_off)

# Gear: the left green light against the real gear's travel (16383 the locked-down end).
lit_green = next(t(f) for f in frames if t(f) > gear_click and element(f, "GEAR", 4)["value"] == 0)
locked = next(s["Time"] for s in flight if s["Time"] > gear_click and s["gear/gear-pos-norm"] * 16383 > 15500)
assert abs(lit_green - locked) <= 0.3, f"green at {lit_green:.2f} s, gear locked down at {locked:.2f} s"
red = [t(f) for f in frames if gear_click < t(f) < lit_green and element(f, "GEAR", 5)["value"] == 0]
assert red, "no red light while the gear travelled"

# The disconnect warning: once, when AP goes off.
warn = [t(d) for d in frames + clicks for s in d["sounds"] if s["sound"] == "ap_warn" and s["result"] == "started"]
assert len(warn) == 1 and ap_off <= warn[0] <= ap_off + 1.0, f"disconnect warning at {warn}, AP off at {ap_off:.2f} s"
# The baro: three clicks up from standard, in the aircraft and on the standby instrument.
baro = flight[-1]["korvanel/baro-hpa"]
assert abs(baro - 1016.25) < 1e-6, f"the aircraft's baro setting is {baro}, not 1016.25 hPa"
shown = element(frames[-1], "SATT", 15)["text"]
assert shown == "1016", f"the standby instrument shows {shown!r} hPa, not 1016"
print(f"58-closed-loop: HDG within {max(hdg):.2f} deg of 330 from 50 s; ALT SEL captured at {captured:.1f} s "
      f"(EADI ALT at {min(alt):.1f} s), then within {max(after):.0f} ft of 9,000 (peak {peak:.0f} ft); "
      f"gear green {lit_green - locked:+.2f} s from the real lock-down; disconnect warning {warn[0] - ap_off:.2f} s after AP off; "
      f"baro {baro} hPa, shown {shown}")
PY
# The ILS flown by the autopilot from the cockpit: APPR armed on the intercept
# heading, the localizer then the glide slope captured (the EADI's LOC and GS),
# and from the glide slope's capture down to the decision height (200 ft above
# the runway) the EHSI's deviation bar and diamond within one dot (63.5).
"$panelhost" run $d/20-ils-approach.json --flight $d/approach.xml --closed-loop --trace "$work/ils.jsonl" \
  --record-flight "$work/ils.csv" 2>"$work/ils.err" || { cat "$work/ils.err"; exit 1; }
python3 - "$work/ils.jsonl" "$work/ils.csv" <<'PY'
import json, sys
sys.path.insert(0, "scripts/lib")
from flight_csv import read_flight
flight = read_flight(sys.argv[2])
frames = [d for d in map(json.loads, open(sys.argv[1])) if "gauges" in d]
def t(d):
    return (d["clock_ms"] - 1000) / 1000
def element(f, gauge, n):
    return next(e for e in f["gauges"][gauge] if e["n"] == n)
loc = next((t(f) for f in frames if element(f, "EADI", 38)["value"] == 1), None)
gs = next((t(f) for f in frames if element(f, "EADI", 40)["value"] == 2), None)
assert loc is not None and gs is not None, f"the EADI never showed LOC ({loc}) and GS ({gs}) captured"
assert loc < gs, f"GS captured at {gs:.1f} s before LOC at {loc:.1f} s"
dh = next((s["Time"] for s in flight if s["Time"] > gs and s["position/h-sl-ft"] - 500 <= 200), None)
assert dh is not None, "the aircraft never came down to the decision height"
flown = [f for f in frames if gs <= t(f) <= dh]
bar = max(abs(element(f, "EHSI", 3)["x"]) for f in flown)
diamond = max(abs(element(f, "EHSI", 8)["y"]) for f in flown)
assert bar <= 63.5, f"localizer off by {bar / 63.5:.2f} dots between the glide slope's capture and the decision height"
assert diamond <= 63.5, f"glide slope off by {diamond / 63.5:.2f} dots between its capture and the decision height"
print(f"58-closed-loop: ILS: LOC captured at {loc:.1f} s, GS at {gs:.1f} s, decision height at {dh:.1f} s; "
      f"down to it within {bar / 63.5:.2f} dot of the localizer and {diamond / 63.5:.2f} dot of the glide slope")
PY

# The engines started from the overhead, cold and dark, one after the other:
# each runs on its starter, lights only once its condition lever lets fuel in,
# and settles at ground idle (64 % NH) while the other stays dark; fuel off
# on lever 2 runs engine 2 down and leaves engine 1 running.
"$panelhost" run $d/30-engine-start.json --flight $d/cold-dark.xml --closed-loop --trace "$work/es.jsonl" \
  --record-flight "$work/es.csv" 2>"$work/es.err" || { cat "$work/es.err"; exit 1; }
python3 - "$work/es.jsonl" "$work/es.csv" <<'PY'
import json, sys
sys.path.insert(0, "scripts/lib")
from flight_csv import read_flight
flight = read_flight(sys.argv[2])
# A click's key events, at the time of the frame before it.
events, last = [], 1000
for line in open(sys.argv[1]):
    d = json.loads(line)
    if "gauges" in d:
        last = d["clock_ms"]
    for k in d["key_events"]:
        events.append(((last - 1000) / 1000, k["id"]))
def first(key):
    return next(t for t, k in events if k == key)
start1, fuel1, start2, fuel2, off2 = first("0x1018c"), first("0x101bf"), first("0x10192"), first("0x101c4"), first("0x101c8")
def n1(s, e):
    return s[f"propulsion/engine[{e}]/n1"]
def burning(s, e):
    return s[f"propulsion/engine[{e}]/fuel-flow-rate-pps"] > 0
def between(a, b):
    return [s for s in flight if a <= s["Time"] < b]
IDLE = 64
problems = []
for e, start, fuel, end in ((0, start1, fuel1, flight[-1]["Time"]), (1, start2, fuel2, off2)):
    cranking = between(start, fuel)
    top = max(n1(s, e) for s in cranking)
    if not 15 < top < 23 or any(burning(s, e) for s in cranking):
        problems.append(f"engine {e + 1} on its starter: up to {top:.1f} % NH, fuel flowing: {any(burning(s, e) for s in cranking)}")
    lit = next((s["Time"] for s in between(fuel, end) if n1(s, e) >= IDLE - 1), None)
    if lit is None or lit - fuel > 20:
        problems.append(f"engine {e + 1} not at idle within 20 s of its fuel ({lit})")
        continue
    idle = [n1(s, e) for s in between(lit + 2, end)]
    if not idle or max(abs(v - IDLE) for v in idle) > 1:
        problems.append(f"engine {e + 1} not steady at idle: {min(idle, default=0):.1f}..{max(idle, default=0):.1f} % NH")
    other = [s for s in between(0, end) if s["Time"] < start2] if e == 0 else []
    if other and (max(n1(s, 1) for s in other) > 1 or any(burning(s, 1) for s in other)):
        problems.append(f"engine 2 turned or burned while engine 1 started (up to {max(n1(s, 1) for s in other):.1f} % NH)")
    if e == 0:
        lit1 = lit
    else:
        lit2 = lit
after_off = between(off2 + 15, flight[-1]["Time"] + 1)
if not after_off or max(n1(s, 1) for s in after_off) > 10 or any(burning(s, 1) for s in after_off):
    problems.append("engine 2 did not run down after its fuel was cut off")
if any(abs(n1(s, 0) - IDLE) > 1 for s in between(off2, flight[-1]["Time"] + 1)):
    problems.append("engine 1 did not keep running when engine 2's fuel was cut off")
hot = max(s["propulsion/engine[1]/itt-c"] for s in between(off2 + 1, flight[-1]["Time"] + 1))
if hot > 500:
    problems.append(f"engine 2's ITT rose to {hot:.0f} C running down without fire")
assert not problems, "; ".join(problems)
print(f"58-closed-loop: engine start: engine 1 fuel at {fuel1 - start1:.1f} s on the starter, idle {lit1 - fuel1:.1f} s later, "
      f"engine 2 dark until its own start; engine 2 idle {lit2 - fuel2:.1f} s after its fuel; fuel off: engine 2 ran "
      f"down (ITT at most {hot:.0f} C), engine 1 ran on")
PY

# A whole flight from the cockpit, cold and dark to a full stop
# (40-cold-to-landing.json on cold-dark.xml): both engines started from the
# overhead and running before the take-off, the take-off and flare on the
# yoke, the autopilot flying the circuit and the ILS to the decision height,
# then switched off (the disconnect warning), the landing: a touchdown under
# 360 ft/min within the runway (6,000 ft from the threshold, 150 ft wide:
# the centre line within 75 ft), stopped on it.
# The trace holds the two gauges read (with every key event and sound): the
# whole cockpit's would be 210 MB.
# (Flown from the start, above.)
wait "$whole_flight" || { cat "$work/w.err"; exit 1; }
python3 - "$work/w.jsonl" "$work/w.csv" <<'PY'
import json, sys
sys.path.insert(0, "scripts/lib")
from flight_csv import read_flight
flight = read_flight(sys.argv[2])
FT_PER_DEG_LAT = 60 * 6076.12
RUNWAY_FT, HALF_WIDTH_FT, ELEVATION_FT = 6000, 75, 500
def north(s):   # off runway 27's centre line, which runs along 47 N
    return (s["position/lat-geod-deg"] - 47.0) * FT_PER_DEG_LAT
def past_threshold(s):   # along the runway from its threshold at 8 E
    return (8.0 - s["position/long-gc-deg"]) * FT_PER_DEG_LAT * 0.681998
# Only the parts read are decoded.
decode = json.JSONDecoder().raw_decode
def part(line, name):
    return decode(line, line.index(f'"{name}":', line.index("{")) + len(name) + 3)[0]
frames, keys, last = [], [], 1000
for line in open(sys.argv[1]):
    if line.startswith('{"frame"'):
        last = part(line, "clock_ms")
        frames.append({"t": (last - 1000) / 1000, "EADI": part(line, "EADI"), "EHSI": part(line, "EHSI"),
                       "sounds": part(line, "sounds")})
    keys += [((last - 1000) / 1000, k["id"]) for k in part(line, "key_events")]
def element(f, gauge, n):
    return next(e for e in f[gauge] if e["n"] == n)
def first_key(key):
    return next(t for t, k in keys if k == key)
problems = []
# The engines: both at idle, started one after the other, before the take-off power.
takeoff_power = first_key("0x1011c")
lit = [next((s["Time"] for s in flight if s[f"propulsion/engine[{e}]/n1"] >= 63), None) for e in (0, 1)]
if None in lit or max(lit) > takeoff_power or not lit[0] < lit[1]:
    problems.append(f"engines at idle at {lit} s, take-off power at {takeoff_power:.1f} s")
# The aircraft's height on its wheels, as it stood for the take-off.
ground = next(s["position/h-sl-ft"] for s in flight if s["Time"] >= takeoff_power)
lift_off = next((s["Time"] for s in flight if s["position/h-sl-ft"] > ground + 10), None)
ap_on = first_key("0x1002c")
loc = next((f["t"] for f in frames if element(f, "EADI", 38)["value"] == 1), None)
gs = next((f["t"] for f in frames if element(f, "EADI", 40)["value"] == 2), None)
if None in (lift_off, loc, gs) or not lift_off < ap_on < loc <= gs:
    problems.append(f"lift-off {lift_off}, AP on {ap_on}, LOC {loc}, GS {gs}: not in that order")
    assert False, "; ".join(problems)
dh = next((s["Time"] for s in flight if s["Time"] > gs and s["position/h-sl-ft"] - ELEVATION_FT <= 200), None)
ap_off = next((t for t, k in keys if k == "0x1002c" and t > gs), None)
if dh is None or ap_off is None or not dh - 3 <= ap_off <= dh + 3:
    problems.append(f"the autopilot went off at {ap_off} s, the decision height at {dh} s")
flown = [f for f in frames if gs <= f["t"] <= dh]
bar = max(abs(element(f, "EHSI", 3)["x"]) for f in flown) / 63.5
diamond = max(abs(element(f, "EHSI", 8)["y"]) for f in flown) / 63.5
if bar > 1 or diamond > 1:
    problems.append(f"off the localizer by {bar:.2f} dot, the glide slope by {diamond:.2f} dot down to the decision height")
warn = [f["t"] for f in frames for s in f["sounds"] if s["sound"] == "ap_warn" and s["result"] == "started"]
if len(warn) != 1 or not ap_off <= warn[0] <= ap_off + 1:
    problems.append(f"disconnect warning at {warn}, AP off at {ap_off} s")
# The touchdown: the first sample on the wheels after the approach, its sink rate the sample's before.
i = next(i for i, s in enumerate(flight) if s["Time"] > dh and s["position/h-sl-ft"] <= ground + 0.5)
touch, before = flight[i], flight[i - 1]
sink = -before["velocities/h-dot-fps"] * 60
along, off = past_threshold(touch), north(touch)
if sink > 360 or not 0 < along < RUNWAY_FT or abs(off) > HALF_WIDTH_FT:
    problems.append(f"touchdown at {sink:.0f} ft/min, {along:.0f} ft past the threshold, {off:.0f} ft off the centre line")
end = flight[-1]
if end["velocities/vc-kts"] > 1 or not 0 < past_threshold(end) < RUNWAY_FT or abs(north(end)) > HALF_WIDTH_FT:
    problems.append(f"not stopped on the runway: {end['velocities/vc-kts']:.0f} kt, {past_threshold(end):.0f} ft along, {north(end):.0f} ft off")
assert not problems, "; ".join(problems)
print(f"58-closed-loop: whole flight: engines at idle at {lit[0]:.1f} and {lit[1]:.1f} s, lift-off at {lift_off:.1f} s, "
      f"AP on at {ap_on:.1f} s, LOC at {loc:.1f} s, GS at {gs:.1f} s, decision height at {dh:.1f} s (within {bar:.2f} / "
      f"{diamond:.2f} dot), AP off at {ap_off:.1f} s (warning {warn[0] - ap_off:.2f} s later); touchdown at "
      f"{touch['Time']:.1f} s, {sink:.0f} ft/min, {along:.0f} ft past the threshold, {off:+.0f} ft off the centre line; "
      f"stopped {past_threshold(end):.0f} ft past the threshold")
PY

# Key events the flight model cannot take are said once each and dropped; the flight went on (above).
[ "$(grep -c "key event 0x100d7 .*dropped" "$work/run.err")" = 1 ] || { echo "58-closed-loop: 0x100d7 not said once as dropped:"; cat "$work/run.err"; exit 1; }
! grep "KOHLSMAN" "$work/run.err" || { echo "58-closed-loop: the baro knob was dropped"; exit 1; }
echo "58-closed-loop: $(grep 'command(s) sent' "$work/run.err" | sed 's/panelhost run: //')"

# A flight whose script ends before the scenario does ends normally: the
# clicks after it are said and dropped, the run goes on to its last frame on
# the flight's last values and ends with status 0, saying the flight ended.
sed 's/<run start="0" end="[0-9]*"/<run start="0" end="20"/' $d/cold-dark.xml >"$work/short.xml"
cat >"$work/after-end.json" <<'JSON'
{"clock_ms": 1000, "frame_ms": 55, "steps": [{"frames": 20}, {"click": {"gauge": "OHB", "area": 0}}, {"frames": 400},
 {"click": {"gauge": "AP1", "area": 1}}, {"click": {"gauge": "OHB", "area": 0}}, {"frames": 20}]}
JSON
set +e
"$panelhost" run "$work/after-end.json" --flight "$work/short.xml" --closed-loop --trace "$work/end.jsonl" 2>"$work/end.err"
code=$?
set -e
# The end is said at JSBSim's last step, within a step or two of 20 s.
for said in "the flight ended at (19\.9[0-9]|20\.0[0-9]) s \(its script's end\)" "key event AP_MASTER \(value 0\) came after the flight ended; dropped" \
  "2 key event\(s\) after the flight ended, dropped"; do
  grep -qE "$said" "$work/end.err" || { echo "58-closed-loop: after the script's end, not said: $said"; cat "$work/end.err"; exit 1; }
done
[ "$code" = 0 ] && [ "$(grep -c '"frame"' "$work/end.jsonl")" = 440 ] ||
  { echo "58-closed-loop: clicks after the script's end gave exit $code or a short trace"; cat "$work/end.err"; exit 1; }
echo "58-closed-loop: clicks after the script's end: exit 0, all 440 frames, $(grep -m1 'came after' "$work/end.err" | sed 's/panelhost run: //')"

# A recording cannot answer the cockpit.
set +e
"$panelhost" run $d/10-hdg-alt-sel.json --flight scenarios/flights/30-cruise-turns.csv --closed-loop \
  --trace "$work/rec.jsonl" 2>"$work/rec.err"
code=$?
set -e
[ "$code" = 2 ] || { echo "58-closed-loop: a recording flown closed-loop gave exit $code, not 2"; cat "$work/rec.err"; exit 1; }
echo "58-closed-loop: a recording: exit 2, $(head -c 140 "$work/rec.err")"

# JSBSim killed while the cockpit flies it, paced to the real clock (held, the
# flight may be over before the kill).
"$panelhost" run $d/10-hdg-alt-sel.json --flight $d/cruise.xml --closed-loop --realtime --trace "$work/killed.jsonl" \
  2>"$work/killed.err" &
host=$!
pids+=("$host")
killed_flight_ends_cleanly 58-closed-loop "$host" 4 "$work/killed.err" "$work/killed.jsonl" || exit 1
echo "58-closed-loop: JSBSim killed mid-flight: exit 1, $(grep -m1 "JSBSim was killed" "$work/killed.err" | head -c 140)"
