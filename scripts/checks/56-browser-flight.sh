# Flying from the live page: `panelhost serve --flight` runs JSBSim (from the
# Debian package flightgear, installed by scripts/setup.sh) with the
# hand-flown cruise (scenarios/closed-loop/hand-flown.xml), and Debian's
# chromium driven by playwright-core moves the page's pitch control and gear
# handle (tests/browser/fly.mjs): the attitude and vertical speed follow.
# Stopped, the server ends cleanly and leaves no JSBSim behind; a JSBSim
# killed under it stops it with exit status 1, named.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/flight_check.sh
source scripts/lib/browser_check.sh
./scripts/setup.sh
flight_check_start 56-browser-flight
browser_check_start 56-browser-flight

script=scenarios/closed-loop/hand-flown.xml
"$panelhost" serve --port 0 --flight "$script" >"$work/serve.out" 2>"$work/serve.err" &
server=$!
pids+=("$server")
for _ in $(seq 200); do grep -q 'http://' "$work/serve.out" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.out") || { echo "56-browser-flight: serve did not start:"; cat "$work/serve.err"; exit 1; }

node tests/browser/fly.mjs "$url" || { echo "56-browser-flight: panelhost said:"; cat "$work/serve.err"; exit 1; }

kill "$server"
set +e
wait "$server"
code=$?
set -e
[ "$code" = 0 ] || { echo "56-browser-flight: serve ended with $code:"; cat "$work/serve.err"; exit 1; }
if pgrep -f -- "--script=$PWD/$script" >/dev/null; then echo "56-browser-flight: JSBSim outlived serve"; exit 1; fi
echo "ok   serve stopped cleanly, its JSBSim with it: $(grep 'sent to JSBSim' "$work/serve.err" | tail -1)"

# JSBSim dying under a live page stops serve: exit 1, the cause named.
"$panelhost" serve --port 0 --flight "$script" >"$work/dead.out" 2>"$work/dead.err" &
server=$!
pids+=("$server")
killed_flight_ends_cleanly 56-browser-flight "$server" 3 "$work/dead.err" "" \
  "JSBSim (was killed by signal 9|closed its input socket; it has stopped)" || exit 1
echo "ok   a killed JSBSim stops serve (exit 1): $(tail -1 "$work/dead.err")"
