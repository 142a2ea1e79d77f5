# The pilot's own binary, run as it is: the i686 gauges/KORVANEL.gau from the
# pilot's zip, unpacked into a fresh simulator folder, loaded by the 32-bit
# panelhost.exe under 32-bit wine (on a virtual display, with a PulseAudio
# null sink for its DirectSound), at each x87 precision a host may leave set:
# 24 bits (what the simulator's Direct3D sets), 53 (Windows' own) and 64
# (wine's).
#
# 1. The module's arithmetic: no x87 arithmetic instruction in the module's
#    own code or in a runtime function it calls (scripts/lib/x87_sites.py).
# 2. Trace parity: every demo and example scenario, the sweep of hostile and
#    random scenarios (scripts/lib/sweep_scenarios.py, as 35-i686.sh flies
#    them) and the true
#    airspeed the runtime's x87 pow once read differently at 24 bits
#    (tests/win32/fpu-true-airspeed.json): at each precision, every trace
#    equals the Linux host's line for line but for what
#    scripts/lib/trace_compare.py names and explains.
# 3. DirectSound heard: the call-outs of tests/win32/recording.json, played
#    at 24 bits from the package's own WAV files, found in the recording.
# 4. Bad input: --fpu-precision 32, a package folder without its module.
#
#   LINUX_BUILD=build/other scripts/checks/36-i686-wine.sh   compares with another Linux build
set -euo pipefail
cd "$(dirname "$0")/../.."
name=36-i686-wine
build=build/win32
linux=${LINUX_BUILD:-build/default}
wine=/usr/lib/wine/wine
precisions=(24 53 64)

source scripts/lib/need_tool.sh
need() { need_tool "$name" "$1" "$2"; }   # program, Debian package
[ -x "$wine" ] || {
  echo "$name: $wine is missing: install the Debian package wine32 (scripts/setup.sh adds the i386 architecture and installs it)"
  exit 1
}
need Xvfb xvfb
need pulseaudio pulseaudio
need parec pulseaudio-utils
need pactl pulseaudio-utils
need i686-w64-mingw32-objdump binutils-mingw-w64-i686
need i686-w64-mingw32-nm binutils-mingw-w64-i686
need i686-w64-mingw32-c++filt binutils-mingw-w64-i686
# wine's loader is itself a 32-bit program: it runs only where the machine runs 32-bit x86 code.
if ! version=$("$wine" --version 2>&1); then
  echo "$name: this machine cannot run 32-bit x86 programs ($wine --version: $version);" \
    "the 32-bit Windows host needs a kernel with 32-bit support (IA32 emulation)"
  exit 1
fi
[ -x "$linux/panelhost/panelhost" ] ||
  { echo "$name: $linux/panelhost/panelhost is missing: build the default preset first (scripts/test.sh does)"; exit 1; }

# The 32-bit host and the pilot's zip, as 32-package.sh makes it (made again
# when its module is not this build's).
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target panelhost package
zipfile=$(ls "$build"/KORVANEL-cockpit-*.zip 2>/dev/null | head -1 || true)
if [ -z "$zipfile" ] || ! python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).read("gauges/KORVANEL.gau") != open(sys.argv[2], "rb").read())' \
  "$zipfile" "$build/package/gauges/KORVANEL.gau"; then
  bash scripts/checks/32-package.sh >/dev/null
  zipfile=$(ls "$build"/KORVANEL-cockpit-*.zip | head -1)
fi

source scripts/lib/wine_work.sh
wine_work_start

# A fresh simulator folder holding what the pilot unpacks.
sim=$work/sim
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zipfile" "$sim"
gau=$sim/gauges/KORVANEL.gau
echo "$name: $(basename "$zipfile") unpacked into a fresh simulator folder"

printf '\n-- x87 arithmetic in the module\n'
python3 scripts/lib/x87_sites.py "$gau" "$build/CMakeFiles/cockpit.dir" ||
  { echo "$name: the module runs x87 arithmetic (above): its results would follow the host's x87 precision"; exit 1; }

Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "$name: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

mkdir -p "$work/pulse" && chmod 700 "$work/pulse"
export XDG_RUNTIME_DIR="$work/pulse" HOME="$work"
pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --load="module-null-sink sink_name=null" --load=module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "$name: PulseAudio did not start:"; cat "$work/pulse.log"; exit 1; }
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine() { "$wine" "$@" 2> >(grep -v '^ALSA lib' >&2); }
wine wineboot -i >/dev/null 2>&1 || true
host32() { wine "$build/panelhost.exe" "$@" --module "$gau" --sim-root "$sim"; }

printf '\n-- traces of both hosts at each precision\n'
"$linux/panelhost/panelhost" vars --json >"$work/vars.json"
"$linux/panelhost/panelhost" gauges --json >"$work/gauges.json"
mkdir "$work/sweep" "$work/traces"
python3 scripts/lib/sweep_scenarios.py "$work/vars.json" "$work/gauges.json" "$work/sweep"
# An item is a scenario, or a scenario and the recorded flight it replays.
items=(scenarios/demo/*.json scenarios/examples/*.json tests/win32/fpu-true-airspeed.json "$work"/sweep/*.json)
# The recorded flights, replayed: the host's own flight feed (reading the
# CSV, working out the radios) computes at the process's own precision, the
# module at the one asked for. The radios' bearings come from the C
# runtime's sin, cos, atan2 and hypot, whose last bit differs between glibc
# and the Windows runtime: against Linux a flight is equal but for numbers
# less than a billionth apart (trace_compare.py, windows-flight: no text,
# colour, visibility or sound may differ), and at 24 and 53 bits its trace
# equals the one at 64 but for the sound device's answers: what the module
# made of the same inputs did not follow the precision.
for csv in scenarios/flights/*.csv; do items+=("${csv%.csv}.json:$csv"); done
# Each item through the Linux host, then through the 32-bit host at the three
# precisions at once; items side by side across the cores. The module finds
# the simulator's window among all the top-level windows of the desktop,
# which every host under this wine server shares: a scenario that names the
# window it has (or has none) runs when no other host is running, lest its
# module find another host's window.
source scripts/lib/side_by_side.sh
run32() {   # scenario, precision, trace stem, item, flight options...
  local s=$1 p=$2 t=$3 item=$4
  shift 4
  host32 run "$s" "$@" --fpu-precision "$p" --trace "$t.$p.jsonl" 2>"$t.$p.err" ||
    { echo "the 32-bit Windows host failed on $item at $p bits:"; cat "$t.$p.err"; } >"$t.$p.failed"
}
compare_hosts() {   # index, item [alone]
  local i=$1 s=${2%%:*} flight=() p t alone=${3:-}
  [[ $2 != *:* ]] || flight=(--flight "${2#*:}")
  t=$work/traces/$i
  if ! "$linux/panelhost/panelhost" run "$s" "${flight[@]}" --trace "$t.linux.jsonl" --sim-root "$sim" 2>"$t.linux.err"; then
    { echo "the Linux host failed on $2:"; cat "$t.linux.err"; } >"$t.failed"
    return
  fi
  local running=()
  for p in "${precisions[@]}"; do
    if [ -n "$alone" ]; then
      run32 "$s" "$p" "$t" "$2" "${flight[@]}"
    else
      run32 "$s" "$p" "$t" "$2" "${flight[@]}" &
      running+=($!)
    fi
  done
  for p in "${running[@]}"; do wait "$p"; done
  local explain=windows
  [ ${#flight[@]} -eq 0 ] || explain=windows-flight
  for p in "${precisions[@]}"; do
    [ ! -e "$t.$p.failed" ] || { cat "$t.$p.failed" >>"$t.failed"; continue; }
    python3 scripts/lib/trace_compare.py "$t.linux.jsonl" "$t.$p.jsonl" --explain "$explain" >"$t.$p.said" 2>&1 ||
      { echo "at $p bits:"; cat "$t.$p.said"; } >>"$t.failed"
    [ ${#flight[@]} -eq 0 ] || [ "$p" = 64 ] || [ -e "$t.64.failed" ] ||
      python3 scripts/lib/trace_compare.py "$t.64.jsonl" "$t.$p.jsonl" --explain windows >"$t.$p.64.said" 2>&1 ||
      { echo "at $p bits against 64 bits:"; cat "$t.$p.64.said"; } >>"$t.failed"
  done
}
shared=() windowed=()
for i in "${!items[@]}"; do
  if grep -q '"host_window"' "${items[$i]%%:*}"; then windowed+=("$i"); else shared+=("$i"); fi
done
# side_by_side's index, the item's (side_by_side has an `items` of its own)
compare_shared() { compare_hosts "$2" "${every_item[$2]}"; }
every_item=("${items[@]}")
side_by_side compare_shared "${shared[@]}"
for i in "${windowed[@]}"; do compare_hosts "$i" "${items[$i]}" alone; done
failed=0
declare -A lines
for i in "${!items[@]}"; do
  t=$work/traces/$i
  if [ -e "$t.failed" ]; then
    echo "${items[$i]}:"; sed 's/^/  /' "$t.failed"; failed=$((failed + 1)); continue
  fi
  n=$(wc -l <"$t.linux.jsonl")
  for p in "${precisions[@]}"; do lines[$p]=$((${lines[$p]:-0} + n)); done
  aside=$(sed -n 's/.*; set aside: //p' "$t.24.said" "$t.53.said" "$t.64.said" | sort -u | paste -sd '|' | sed 's/|/; /g')
  [[ ${items[$i]} == "$work"/* ]] ||
    echo "  ${items[$i]#*:}: $n lines equal at ${precisions[*]} bits${aside:+ (set aside, each precision: $aside)}"
done
((failed == 0)) || { echo "$name: $failed of ${#items[@]} items differ between the hosts (above)"; exit 1; }
echo "  $(ls "$work"/sweep | wc -l) swept scenarios (hostile and random values): equal at ${precisions[*]} bits"
for p in "${precisions[@]}"; do
  echo "at $p bits: ${#items[@]} scenarios, ${lines[$p]} trace lines equal to the Linux host's (but for what is set aside above)"
done
# The readout the runtime's x87 pow once turned at 24 bits.
for i in "${!items[@]}"; do
  [ "${items[$i]}" = tests/win32/fpu-true-airspeed.json ] || continue
  for p in "${precisions[@]}"; do
    grep -q '"n":14,"kind":"string","shown":true,"text":"413"' "$work/traces/$i.$p.jsonl" ||
      { echo "$name: the true airspeed at 30500 ft does not read 413 at $p bits"; exit 1; }
  done
  echo "true airspeed 413.000005 kt reads 413 at ${precisions[*]} bits"
done

printf '\n-- call-outs heard through DirectSound, at 24 bits\n'
heard() {
  parec -d null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/recording.raw" 2>"$work/parec.log" &
  parec_pid=$!
  pids+=("$parec_pid")
  sleep 0.5
  host32 run tests/win32/recording.json --fpu-precision 24 --realtime --trace "$work/recording.jsonl" 2>/dev/null
  sleep 0.5
  kill "$parec_pid"; wait "$parec_pid" 2>/dev/null || true
  python3 scripts/lib/find_callouts.py "$work/recording.raw" "$work/recording.jsonl" "$sim/gauges/KORVANEL" --from-ms 3000
}
if ! heard && ! { echo "(recording again)"; heard; }; then
  mkdir -p "$build/heard"
  cp "$work/recording.raw" "$work/recording.jsonl" "$build/heard/"
  echo "$name: the recording and its trace are in $build/heard/"
  exit 1
fi

printf '\n-- bad input\n'
expect_exit() {   # code, what the message must hold, command...
  local code=$1 message=$2; shift 2
  local status=0 err
  err=$("$@" 2>&1) || status=$?
  if [ "$status" -ne "$code" ] || ! grep -qF -- "$message" <<<"$err"; then
    echo "$name: '$*' gave exit $status and '$err'; expected exit $code and '$message'"; exit 1
  fi
  echo "exit $code: $(head -1 <<<"$err" | cut -c1-150)"
}
expect_exit 2 "--fpu-precision takes 24, 53 or 64" host32 run scenarios/examples/01-frames.json --fpu-precision 32
expect_exit 2 "--fpu-precision takes 24, 53 or 64" "$linux/panelhost/panelhost" run scenarios/examples/01-frames.json --fpu-precision 32
mkdir -p "$work/empty/gauges/KORVANEL"
expect_exit 2 "KORVANEL.gau" wine "$build/panelhost.exe" run scenarios/examples/01-frames.json \
  --module "$work/empty/gauges/KORVANEL.gau" --sim-root "$work/empty"
echo
echo "$name: the pilot's KORVANEL.gau ran under the 32-bit Windows host at 24, 53 and 64 bits as on Linux, and was heard"
