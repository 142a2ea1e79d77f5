# Flying from the live page: `panelhost serve --flight` runs JSBSim (from the
# Debian package flightgear, installed by scripts/setup.sh) with the
# hand-flown cruise (scenarios/closed-loop/hand-flown.xml), and Debian's
# chromium driven by playwright-core moves the page's pitch control and gear
# handle (tests/browser/fly.mjs): the attitude and vertical speed follow.
# Then cold and dark (scenarios/closed-loop/cold-dark-live.xml): engine 1
# started by clicks on the cockpit's overhead and condition lever runs up to
# idle, the page's power and yoke roll the aircraft down the runway.
# Stopped, the server ends cleanly and leaves no JSBSim behind; a JSBSim
# killed under it stops it with exit status 1, named.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/flight_check.sh
source scripts/lib/browser_check.sh
./scripts/setup.sh
flight_check_start 56-browser-flight
browser_check_start 56-browser-flight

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
