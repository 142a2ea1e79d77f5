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
./scripts/setup.sh
for need in chromium:/usr/bin/chromium node:nodejs npm:npm; do
  prog=${need%%:*}
  pkg=${need#*:}
  [[ $prog == chromium ]] && prog=/usr/bin/chromium
  command -v "$prog" >/dev/null || { echo "56-browser-flight: $prog is missing: install the Debian package $pkg" >&2; exit 1; }
done
flight_check_start 56-browser-flight
(cd tests/browser && npm ci --no-audit --no-fund --silent) ||
  { echo "56-browser-flight: npm could not install playwright-core (tests/browser/package-lock.json)" >&2; exit 1; }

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
child=""
for _ in $(seq 50); do
  child=$(ps -o pid= --ppid "$server" | tr -d ' ' | head -1 || true)
  [ -n "$child" ] && break
  sleep 0.1
done
[ -n "$child" ] || { echo "56-browser-flight: serve started no JSBSim"; exit 1; }
sleep 3
kill -9 "$child"
set +e
wait "$server"
code=$?
set -e
[ "$code" = 1 ] || { echo "56-browser-flight: a killed JSBSim gave exit $code, not 1"; cat "$work/dead.err"; exit 1; }
grep -Eq "JSBSim (was killed by signal 9|closed its input socket; it has stopped)" "$work/dead.err" ||
  { echo "56-browser-flight: no cause named:"; cat "$work/dead.err"; exit 1; }
echo "ok   a killed JSBSim stops serve (exit 1): $(tail -1 "$work/dead.err")"
