# Flying from the live page: `panelhost serve --flight` runs JSBSim (from the
# Debian package flightgear, installed by scripts/setup.sh) with the
# hand-flown cruise (scenarios/closed-loop/hand-flown.xml), and Debian's
# chromium driven by playwright-core moves the page's pitch control and gear
# handle (tests/browser/fly.mjs): the attitude and vertical speed follow.
# Then cold and dark (scenarios/closed-loop/cold-dark-live.xml): engine 1
# started by clicks on the cockpit's overhead and condition lever runs up to
# idle, the page's power and yoke roll the aircraft down the runway.
# Stopped, the server ends cleanly and leaves no JSBSim behind; a JSBSim
# killed under it stops it with exit status 1, named. The page's Restart
# stops the flight's JSBSim by its process id and a fresh one flies
# (tests/browser/restart.mjs).
# Screens fed by any source (tests/browser/streams.mjs): FlightGear's
# recorded stream, sent over loopback on its own clock, drives two screens of
# one serve and a recording a screen of another, at once; each screen's
# gauges read back from the page equal `run --flight` of the same source
# frame for frame (matched by the flight time each picture says it shows); a
# stream that stops is said on its screens, with since when, while the frames
# go on, and they follow it when it comes again. Screenshots and the figures
# (streams.json) are kept in build/checks/56-browser-flight/.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/flight_check.sh
source scripts/lib/browser_check.sh
./scripts/setup.sh
flight_check_start 56-browser-flight
browser_check_start 56-browser-flight
# The page draws the module's answers with its light WebAssembly renderer
# by default: built here beside panelhost, so that the default is checked.
cmake --preset web >/dev/null
cmake --build --preset web --target korvanel_view >/dev/null

# The live cold and dark is the closed-loop one's aircraft: their first
# events are the same, word for word.
d=scenarios/closed-loop
first_event() { sed -n '/<event name="Cold and dark">/,/<\/event>/p' "$1"; }
[ -n "$(first_event $d/cold-dark.xml)" ] && [ "$(first_event $d/cold-dark.xml)" = "$(first_event $d/cold-dark-live.xml)" ] ||
  { echo "56-browser-flight: $d/cold-dark-live.xml's \"Cold and dark\" event differs from cold-dark.xml's: make them the same"; exit 1; }

# fly SCRIPT WHAT: serve flies SCRIPT, fly.mjs checks WHAT on it in chromium,
# then serve is stopped and must end cleanly with its JSBSim.
fly() {
  local script=$1 what=$2 server code url
  "$panelhost" serve --port 0 --flight "$script" >"$work/$what.out" 2>"$work/$what.err" &
  server=$!
  pids+=("$server")
  for _ in $(seq 200); do grep -q 'http://' "$work/$what.out" && break; sleep 0.1; done
  url=$(grep -o 'http://[^ ]*' "$work/$what.out") || { echo "56-browser-flight: serve did not start:"; cat "$work/$what.err"; return 1; }
  node tests/browser/fly.mjs "$url" "$what" || { echo "56-browser-flight: panelhost said:"; cat "$work/$what.err"; return 1; }
  kill "$server"
  set +e
  wait "$server"
  code=$?
  set -e
  [ "$code" = 0 ] || { echo "56-browser-flight: serve ended with $code:"; cat "$work/$what.err"; return 1; }
  if pgrep -f -- "--script=$PWD/$script" >/dev/null; then echo "56-browser-flight: JSBSim outlived serve"; return 1; fi
  echo "ok   $what: serve stopped cleanly, its JSBSim with it: $(grep 'sent to JSBSim' "$work/$what.err" | tail -1)"
}
script=$d/hand-flown.xml
fly "$script" cruise || exit 1
fly $d/cold-dark-live.xml cold-dark || exit 1

# JSBSim dying under a live page stops serve: exit 1, the cause named.
"$panelhost" serve --port 0 --flight "$script" >"$work/dead.out" 2>"$work/dead.err" &
server=$!
pids+=("$server")
killed_flight_ends_cleanly 56-browser-flight "$server" 3 "$work/dead.err" "" \
  "JSBSim (was killed by signal 9|closed its input socket; it has stopped)" || exit 1
echo "ok   a killed JSBSim stops serve (exit 1): $(tail -1 "$work/dead.err")"

# serve_started NAME: the address `serve` printed to $work/NAME.out (waited
# for, at most 30 s), or a failure naming what it said.
serve_started() {
  local name=$1
  for _ in $(seq 300); do grep -q 'http://' "$work/$name.out" && break; sleep 0.1; done
  grep -o 'http://[^ ]*' "$work/$name.out" || { echo "56-browser-flight: serve ($name) did not start:" >&2; cat "$work/$name.err" >&2; return 1; }
}
# serve_stops NAME PID: stopped by its PID, serve ends with status 0.
serve_stops() {
  local name=$1 pid=$2 code
  kill "$pid"
  set +e
  wait "$pid"
  code=$?
  set -e
  [ "$code" = 0 ] || { echo "56-browser-flight: serve ($name) ended with $code:"; cat "$work/$name.err"; return 1; }
}

# Restart from the page: the JSBSim flying it is stopped and a fresh one started.
"$panelhost" serve --port 0 --flight "$script" >"$work/restart.out" 2>"$work/restart.err" &
server=$!
pids+=("$server")
url=$(serve_started restart)
first=$(ps -o pid= --ppid "$server" | tr -d ' ' | head -1)
node tests/browser/restart.mjs "$url" || { echo "56-browser-flight: panelhost said:"; cat "$work/restart.err"; exit 1; }
again=$(ps -o pid= --ppid "$server" | tr -d ' ' | head -1)
[ -n "$first" ] && [ -n "$again" ] && [ "$first" != "$again" ] && ! kill -0 "$first" 2>/dev/null ||
  { echo "56-browser-flight: Restart did not replace JSBSim (process $first, then $again)"; exit 1; }
serve_stops restart "$server" || exit 1
if pgrep -f -- "--script=$PWD/$script" >/dev/null; then echo "56-browser-flight: JSBSim outlived serve after a restart"; exit 1; fi
echo "ok   Restart: JSBSim $first stopped, $again flew the script again; serve stopped cleanly"

# Screens fed by FlightGear's stream and by a recording at once.
shots=build/checks/56-browser-flight
mkdir -p "$shots"
recording=scenarios/flights/30-cruise-turns.csv
"$panelhost" serve --port 0 --gauges EADI,EHSI --flight udp:0 >"$work/stream.out" 2>"$work/stream.err" &
stream_server=$!
pids+=("$stream_server")
"$panelhost" serve --port 0 --gauges EADI,EHSI --flight "$recording" >"$work/recording.out" 2>"$work/recording.err" &
recording_server=$!
pids+=("$recording_server")
stream_url=$(serve_started stream)
recording_url=$(serve_started recording)
# Port 0: the port is bound before serve says it (and before its address).
udp=$(grep -o 'listening for FlightGear on udp 127.0.0.1:[0-9]*' "$work/stream.err" | cut -d: -f2)
node tests/browser/streams.mjs "$panelhost" "$stream_url" "$udp" "$recording_url" "$recording" "$shots" ||
  { echo "56-browser-flight: the stream's serve said:"; cat "$work/stream.err"; exit 1; }
serve_stops stream "$stream_server" || exit 1
serve_stops recording "$recording_server" || exit 1
echo "ok   screens fed by a stream and a recording: $(grep "FlightGear's stream:" "$work/stream.err")"
