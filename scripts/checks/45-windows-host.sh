# The module run on Windows, not only built: panelhost.exe (x86-64 Windows,
# under wine on a virtual display) loads the x86-64 build of cockpit.dll with
# LoadLibrary and drives it on the real system calls: the simulator's window
# found with FindWindowExA, the call-outs read with the multimedia file
# reader, converted by the Audio Compression Manager and played by
# DirectSound into a PulseAudio null sink, integers written by wsprintfA.
#
# 1. The integer formatter: one table of formats against the real wsprintfA.
# 2. Trace parity: every scenario in scenarios/demo/ and scenarios/examples/
#    through both hosts; the traces must be equal line for line but for what
#    scripts/lib/trace_compare.py names and explains. `gauges --json` too.
# 3. DirectSound heard: a scenario paced to the real clock is recorded from
#    the null sink's monitor and every call-out the trace started is found in
#    the recording at its time, in full, at full volume (scripts/lib/find_callouts.py).
# 4. No sound device (no PulseAudio): the module stays silent and runs on.
# 5. Bad input: a call-out the converter refuses, a missing module, a missing
#    simulator folder: clear messages and the documented exit codes.
#
# The simulator's own 32-bit DLL cannot run on these machines: this runs the
# same source built for x86-64 Windows (scripts/checks/35-i686.sh runs the
# same source as 32-bit code).
set -euo pipefail
cd "$(dirname "$0")/../.."
name=45-windows-host
build=${WINDOWS_HOST_BUILD:-build/win64}
linux=${LINUX_BUILD:-build/default}
wine=/usr/lib/wine/wine64

source scripts/lib/need_tool.sh
need() { need_tool "$name" "$1" "$2"; }   # program, Debian package
need "$wine" wine64
need Xvfb xvfb
need pulseaudio pulseaudio
need parec pulseaudio-utils
need pactl pulseaudio-utils
need sox sox
[ -x "$linux/panelhost/panelhost" ] || { echo "$name: $linux/panelhost/panelhost is missing: build the default preset first (scripts/test.sh does)"; exit 1; }

cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target panelhost int_format_win callouts

source scripts/lib/wine_work.sh
wine_work_start

# A virtual display for the simulator's window.
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "$name: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# A PulseAudio server of our own with a null sink whose monitor can be recorded.
start_pulse() {
  mkdir -p "$work/pulse" && chmod 700 "$work/pulse"
  XDG_RUNTIME_DIR="$work/pulse" HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-null-sink sink_name=null" --load=module-native-protocol-unix >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  pids+=("$pulse_pid")
  for _ in $(seq 50); do
    XDG_RUNTIME_DIR="$work/pulse" HOME="$work" pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$name: PulseAudio did not start:"; cat "$work/pulse.log"; exit 1
}
start_pulse
export XDG_RUNTIME_DIR="$work/pulse" HOME="$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wine() { "$wine" "$@" 2> >(grep -v '^ALSA lib' >&2); }
wine wineboot -i >/dev/null 2>&1 || true

printf '\n-- integer formats against wsprintfA\n'
wine "$build/int_format_win.exe"

printf '\n-- traces of both hosts\n'
mkdir -p "$work/traces"
# The scenarios share nothing: they run side by side across the cores, and
# what each comparison said is shown in scenario order.
source scripts/lib/side_by_side.sh
compare_hosts() {   # index, scenario
  local s=$2 t
  t=$work/traces/$(basename "$s" .json)
  if ! "$linux/panelhost/panelhost" run "$s" --trace "$t.linux.jsonl" 2>/dev/null; then
    echo "the Linux host failed on $s" >"$t.said"; touch "$t.failed"
  elif ! wine "$build/panelhost.exe" run "$s" --trace "$t.windows.jsonl" 2>/dev/null; then
    echo "the Windows host failed on $s" >"$t.said"; touch "$t.failed"
  elif ! python3 scripts/lib/trace_compare.py "$t.linux.jsonl" "$t.windows.jsonl" --explain windows >"$t.said" 2>&1; then
    touch "$t.failed"
  fi
}
scenarios=(scenarios/demo/*.json scenarios/examples/*.json)
# The module finds the simulator's window among all the top-level windows of
# the desktop, which every host under this wine server shares: a scenario
# that names the window it has (or has none) runs when no other host is
# running, lest its module find another host's window.
shared=() windowed=()
for s in "${scenarios[@]}"; do
  if grep -q '"host_window"' "$s"; then windowed+=("$s"); else shared+=("$s"); fi
done
side_by_side compare_hosts "${shared[@]}"
for s in "${windowed[@]}"; do compare_hosts 0 "$s"; done
compared=0
failed=()
for s in "${scenarios[@]}"; do
  t=$work/traces/$(basename "$s" .json)
  cat "$t.said"
  [ ! -e "$t.failed" ] || failed+=("$s")
  compared=$((compared + 1))
done
# What the simulator finds in the module: the same but for the module's path.
"$linux/panelhost/panelhost" gauges --json | python3 -c 'import json,sys; d=json.load(sys.stdin); d.pop("module"); print(json.dumps(d))' >"$work/gauges.linux.json"
wine "$build/panelhost.exe" gauges --json | python3 -c 'import json,sys; d=json.load(sys.stdin); d.pop("module"); print(json.dumps(d))' >"$work/gauges.windows.json"
if cmp -s "$work/gauges.linux.json" "$work/gauges.windows.json"; then
  echo "gauges --json: equal (26 gauges, element chains, mouse areas, root bitmaps read from the DLL's resources)"
else
  echo "gauges --json differs between the hosts"; failed+=("gauges --json")
fi
((${#failed[@]} == 0)) || { echo "$name: the Windows host differs on: ${failed[*]}"; exit 1; }
echo "$compared scenarios: traces equal on both hosts"

printf '\n-- call-outs heard through DirectSound\n'
# One retry: a recording made while the machine is busy elsewhere may stutter.
heard() {
  parec -d null.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/recording.raw" 2>"$work/parec.log" &
  parec_pid=$!
  pids+=("$parec_pid")
  # The recorder is listening once the sink's silence reaches the file; after
  # the run it goes on for half a second of sound more (44,100 frames of four
  # bytes a second), so that the last call-out's tail is in it.
  recorded() { stat -c %s "$work/recording.raw" 2>/dev/null || echo 0; }
  for _ in $(seq 100); do [ "$(recorded)" -gt 0 ] && break; sleep 0.1; done
  [ "$(recorded)" -gt 0 ] || { echo "$name: parec recorded nothing from null.monitor in 10 s"; cat "$work/parec.log"; return 1; }
  wine "$build/panelhost.exe" run tests/win32/recording.json --realtime --trace "$work/recording.jsonl" 2>/dev/null
  local tail_from
  tail_from=$(( $(recorded) + 88200 ))
  for _ in $(seq 100); do [ "$(recorded)" -ge "$tail_from" ] && break; sleep 0.1; done
  kill "$parec_pid"; wait "$parec_pid" 2>/dev/null || true
  python3 scripts/lib/find_callouts.py "$work/recording.raw" "$work/recording.jsonl" "$build/sim/gauges/KORVANEL" \
    --from-ms 3000
}
if ! heard && ! { echo "(recording again)"; heard; }; then
  mkdir -p "$build/heard"
  cp "$work/recording.raw" "$work/recording.jsonl" "$build/heard/"
  echo "$name: the recording and its trace are in $build/heard/"
  exit 1
fi
"$linux/panelhost/panelhost" run tests/win32/recording.json --trace "$work/recording.linux.jsonl" 2>/dev/null
python3 scripts/lib/trace_compare.py "$work/recording.linux.jsonl" "$work/recording.jsonl" --explain windows

printf '\n-- no sound device\n'
kill "$pulse_pid"; wait "$pulse_pid" 2>/dev/null || true
# Without a device the module is silent: the Windows host sees no play
# request at all; the Linux host, given no window to open a device on,
# reports each one as silent. Everything else is the same.
python3 - scenarios/demo/10-gpws-approach.json "$work/no-window.json" <<'EOF'
import json, sys
s = json.load(open(sys.argv[1])); s["host_window"] = "none"; json.dump(s, open(sys.argv[2], "w"))
EOF
wine "$build/panelhost.exe" run scenarios/demo/10-gpws-approach.json --trace "$work/silent.windows.jsonl" 2>/dev/null
"$linux/panelhost/panelhost" run "$work/no-window.json" --trace "$work/silent.linux.jsonl" 2>/dev/null
if grep -q '"sound":' "$work/silent.windows.jsonl"; then
  echo "$name: with no sound device the module still played:"; grep -m3 '"sound":' "$work/silent.windows.jsonl"; exit 1
fi
python3 scripts/lib/trace_compare.py "$work/silent.linux.jsonl" "$work/silent.windows.jsonl" --explain windows
echo "no device: the module ran silent, no request reached a device"

printf '\n-- bad input\n'
expect_exit() {   # code, what the message must hold, command...
  local code=$1 message=$2; shift 2
  local status=0 err
  err=$("$@" 2>&1) || status=$?
  if [ "$status" -ne "$code" ] || ! grep -qF "$message" <<<"$err"; then
    echo "$name: '$*' gave exit $status and '$err'; expected exit $code and '$message'"; exit 1
  fi
  echo "exit $code: $(head -1 <<<"$err" | cut -c1-150)"
}
# A call-out the Windows converter refuses (32-bit float): that call-out is
# silent, the others play, the run goes on.
mkdir -p "$work/sim/gauges/KORVANEL"
cp "$build"/sim/gauges/KORVANEL/*.wav "$work/sim/gauges/KORVANEL/"
sox "$build/sim/gauges/KORVANEL/sink_rate.wav" -b 32 -e floating-point "$work/sim/gauges/KORVANEL/sink_rate.wav"
start_pulse
wine "$build/panelhost.exe" run scenarios/demo/10-gpws-approach.json --sim-root "$work/sim" \
  --trace "$work/refused.jsonl" 2>/dev/null
if grep -q '"sound":"sink_rate"' "$work/refused.jsonl" || ! grep -q '"sound":"too_low_gear"' "$work/refused.jsonl"; then
  echo "$name: a refused sink_rate.wav must be silent and the other call-outs must play"; exit 1
fi
echo "refused call-out: silent, the others played"
# `panelhost wave` on Windows loads through the real converter and says so.
expect_exit 1 "audio converter refused it" wine "$build/panelhost.exe" wave "$work/sim/gauges/KORVANEL/sink_rate.wav"
expect_exit 0 "" wine "$build/panelhost.exe" wave "$work/sim/gauges/KORVANEL/pullup.wav"
expect_exit 2 "cannot load the module" wine "$build/panelhost.exe" run scenarios/examples/01-frames.json --module "$work/none.dll"
expect_exit 2 "no such folder" wine "$build/panelhost.exe" run scenarios/examples/01-frames.json --sim-root "$work/nowhere"
expect_exit 2 "cannot record them" wine "$build/panelhost.exe" run scenarios/examples/01-frames.json --audio "$work/a.wav"
echo
echo "$name: the Windows build ran every scenario as the Linux one did, and was heard"
