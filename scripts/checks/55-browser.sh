# The live cockpit in a real browser: Debian's chromium driven by
# playwright-core (pinned in tests/browser/) against `panelhost serve`, started
# and stopped here. The page's pixels show GS TEST and the GPWS lamp, the HDG
# knob moves the bug, pause and step hold and run frames, /gauge/EADI shows one
# gauge, /screen/main and a builder's screen show their gauges, every screen fills its window at three sizes with clicks landing
# where the areas are drawn and is, pixel for pixel, what `panelhost render` draws of the same frame
# (pixels.mjs), touch, brightness, reconnecting, a phone's width and the log's folding work as
# cockpit builders expect (builder.mjs), and the recorded scenario replays through `panelhost run`
# to the recorded trace, line for line. Screenshots, shares.json and pixels.json: build/checks/55-browser/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source scripts/lib/browser_check.sh
./scripts/setup.sh
cmake --build --preset default --target panelhost >/dev/null
browser_check_start 55-browser
# The page draws the module's answers with its light WebAssembly renderer
# by default: built here beside panelhost, so that the default is checked.
cmake --preset web >/dev/null
cmake --build --preset web --target korvanel_view >/dev/null

work=$(mktemp -d)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
build/default/panelhost/panelhost serve --port 0 --screens tests/browser/builder-screens.txt >"$work/serve.out" 2>"$work/serve.err" &
server_pid=$!
for _ in $(seq 100); do grep -q 'http://' "$work/serve.out" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/serve.out") || { cat "$work/serve.err" >&2; exit 1; }

node tests/browser/check.mjs "$url" "$work"
# Every screen scaled to its window; the screenshots are kept for the reader.
build/default/panelhost/panelhost render --screen main --out "$work/render-main.png"
node tests/browser/screens.mjs "$url" build/checks/55-browser "$work/render-main.png"
# Their own servers, started and stopped by PID inside.
node tests/browser/pixels.mjs build/default/panelhost/panelhost tests/browser/builder-screens.txt build/checks/55-browser
node tests/browser/builder.mjs build/default/panelhost/panelhost scenarios/demo/10-gpws-approach.json build/checks/55-browser

build/default/panelhost/panelhost run "$work/session.json" --trace "$work/replay.jsonl"
if cmp -s "$work/session.jsonl" "$work/replay.jsonl"; then
  echo "ok   the recorded scenario replays to the recorded trace ($(wc -l <"$work/session.jsonl") lines)"
else
  echo "FAIL the recorded scenario does not replay to the recorded trace:" >&2
  python3 scripts/lib/trace_compare.py "$work/session.jsonl" "$work/replay.jsonl" >&2 || true
  exit 1
fi
kill "$server_pid"
wait "$server_pid" || true
server_pid=
tail -1 "$work/serve.err"
