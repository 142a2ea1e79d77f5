#!/usr/bin/env bash
# panelhost serve, measured: frames shown against frames run for one viewer
# (the real page in Debian's chromium), click-to-picture latency, bytes and
# server CPU per frame, the same with VIEWERS viewers, and the server's memory
# over a long run. A measurement, not one of the checks.
#
#   scripts/bench/serve.sh [BUILD_DIR]     SECONDS_EACH=30 VIEWERS=20 LONG_MINUTES=30 SCENARIO=
#
# SECONDS_EACH=0 runs only the memory run, LONG_MINUTES=0 only the rest.
# PAGE_DIR=DIR gives the browser DIR's app.js, draw.js and style.css instead
# of the page panelhost carries: another version of the page, same server.
#
# By default a generated flight is played live (climbing and weaving: heading,
# pitch, bank, altitude and speed change every frame, so needles, tapes and
# readouts move in every picture); SCENARIO=FILE plays another, SCENARIO=idle
# serves the idle panel.
#
# PROTOCOL=1|2|both measures the wires instead (tests/browser/wire_bench.mjs),
# the pictures (1) and the module's answers (2), in the hand-flown flight
# (serve --flight FLIGHT, scenarios/closed-loop/hand-flown.xml by default,
# flown by JSBSim) and on the idle panel: with 1, 20 and 200 browser-less
# viewers (VIEWER_COUNTS=1/20/200) the bytes a message, a viewer's first
# messages, frames received per frame run and server CPU a frame; the same
# with CHROMIUM pages (20; 0 leaves them out) in chromium, frames shown; then,
# server and viewers pinned to two cores (taskset -c 0,1), click to the frame
# carrying the click with CLICK_VIEWERS viewers (20) in the flight (and to
# its acknowledgement). Each run's JSON and the server's closing lines are
# kept in BENCH_OUT (build/bench/wire/).
#
# BUILD_DIR may also be a copy of another commit's build (its
# panelhost/panelhost, libcockpit.so, libcockpit_platform.so and sim/), run
# as it is: before and after on the same machine, one after the other.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
seconds=${SECONDS_EACH:-30}
viewers=${VIEWERS:-20}
long=${LONG_MINUTES:-30}
./scripts/setup.sh
command -v /usr/bin/chromium >/dev/null || { echo "serve bench: install the Debian package chromium" >&2; exit 1; }
command -v node >/dev/null || { echo "serve bench: install the Debian package nodejs" >&2; exit 1; }
# A build folder of cmake's is brought up to date; any other (a copy of
# another commit's panelhost/panelhost, libcockpit.so and sim/, to measure
# before and after on the same machine) is run as it is.
if [[ -f $build/CMakeCache.txt ]]; then
  cmake --build "$build" --target panelhost >/dev/null
else
  [[ -x $build/panelhost/panelhost ]] || { echo "serve bench: no $build/panelhost/panelhost" >&2; exit 2; }
fi
(cd tests/browser && npm ci --no-audit --no-fund --silent)

work=$(mktemp -d)
pid=
cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# serve_start [taskset -c CPUS] ARGS...: panelhost serve ARGS on a free port;
# sets pid and url, fails with its error output when it prints no address.
serve_start() {
  local pin=()
  [[ ${1:-} == taskset ]] && { pin=("$1" "$2" "$3"); shift 3; }
  "${pin[@]}" "$build/panelhost/panelhost" serve "$@" --port 0 >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 300); do grep -q 'http://' "$work/out" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  url=$(grep -o 'http://[^ ]*' "$work/out") ||
    { echo "serve bench: panelhost serve $* printed no address:" >&2; cat "$work/err" >&2; exit 1; }
}
# serve_stop NAME: stops the server by its PID and keeps its closing lines.
serve_stop() {
  kill "$pid"; wait "$pid" || true; pid=
  grep '^panelhost serve: .*a frame' "$work/err" | tee "$out/$1.serve.txt"
}

if [[ -n ${PROTOCOL:-} ]]; then
  case $PROTOCOL in
    1 | 2) protocols=$PROTOCOL ;;
    both) protocols="1 2" ;;
    *) echo "serve bench: PROTOCOL is 1 (pictures), 2 (answers) or both, not '$PROTOCOL'" >&2; exit 2 ;;
  esac
  flight=${FLIGHT:-scenarios/closed-loop/hand-flown.xml}
  counts=${VIEWER_COUNTS:-1/20/200}
  pages=${CHROMIUM:-20}
  clickers=${CLICK_VIEWERS:-20}
  out=${BENCH_OUT:-build/bench/wire}
  mkdir -p "$out"
  [[ -x /usr/games/JSBSim ]] || { echo "serve bench: JSBSim is missing: install the Debian package flightgear" >&2; exit 1; }
  command -v taskset >/dev/null || { echo "serve bench: taskset is missing: install the Debian package util-linux" >&2; exit 1; }
  web=${PANELHOST_WEB_DIR:-$(dirname "$build")/web/web}
  if [[ $protocols == *2* && ! -f $web/korvanel.wasm ]]; then
    echo "serve bench: no $web/korvanel.wasm for the answers: cmake --preset web && cmake --build --preset web" >&2; exit 1
  fi
  export PANELHOST_WEB_DIR=$web
  echo "korvanel.wasm (the renderer, the module's bitmaps inside): $(stat -c %s "$web/korvanel.wasm") bytes; korvanel.js $(stat -c %s "$web/korvanel.js") bytes"
  bench() { node --experimental-websocket --no-warnings tests/browser/wire_bench.mjs "$url" "$pid" "$seconds" "$@"; }
  for p in $protocols; do
    what="viewers=$counts"
    ((pages > 0)) && what+=",chromium=$pages"
    echo "== protocol $p, the hand-flown flight ($flight)"
    serve_start --flight "$flight"
    bench "$p" "$what" | tee "$out/p$p-flight.json"
    serve_stop "p$p-flight"
    echo "== protocol $p, the idle panel"
    serve_start
    bench "$p" "$what" | tee "$out/p$p-idle.json"
    serve_stop "p$p-idle"
    echo "== protocol $p, click to picture with $clickers viewers in the flight, on cores 0 and 1"
    serve_start taskset -c 0,1 --flight "$flight"
    taskset -c 0,1 node --experimental-websocket --no-warnings tests/browser/wire_bench.mjs "$url" "$pid" "$seconds" "$p" \
      "clicks=$clickers" | tee "$out/p$p-clicks.json"
    serve_stop "p$p-clicks"
  done
  exit 0
fi
scenario=${SCENARIO:-$work/moving.json}
if [[ -z ${SCENARIO:-} ]]; then
  python3 - "$scenario" <<'PY'
import json, math, sys
steps = []
for k in range(40000):
    t = k * 0.055
    steps.append({"vars": {"0x54": (t * 3) % 360, "0x4e": 5 * math.sin(t / 3), "0x4f": (15 * math.sin(t / 5)) % 360,
                           "0x49": 1500 + 5 * t, "0x3d": 180 + 20 * math.sin(t / 7), "0x41": 1000}})
    steps.append({"frames": 1})
json.dump({"description": "climbing and weaving, for measuring the live page", "steps": steps}, open(sys.argv[1], "w"))
PY
fi
[[ $scenario == idle ]] && scenario=
"$build/panelhost/panelhost" serve ${scenario:+"$scenario"} --port 0 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q 'http://' "$work/out" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/out")

if ((seconds > 0)); then
  node --experimental-websocket --no-warnings tests/browser/serve_bench.mjs "$url" "$pid" "$seconds" "$viewers"
fi

# Memory over a long run: one viewer reading every frame, a click every
# second, and every ten seconds a second viewer that comes, takes a picture
# and goes (a page reloaded); the server's resident memory sampled each
# minute. The viewer fails the run if it is dropped, refused or starved.
if ((long > 0)); then
  echo "memory over ${long} minute(s) (resident KiB, each minute):"
  node --experimental-websocket --no-warnings -e '
    const [url, minutes] = process.argv.slice(1);
    const wsUrl = url.replace(/^http/, "ws").replace(/\/(\?.*)?$/, "/ws$1");
    const got = { pictures: 0, acks: 0, errors: [], visits: 0 };
    const header = (data) => JSON.parse(new TextDecoder().decode(new Uint8Array(data, 4, new DataView(data).getUint32(0, true))));
    const ws = new WebSocket(wsUrl);
    ws.binaryType = "arraybuffer";
    ws.onmessage = (e) => {
      if (typeof e.data === "string") {
        const m = JSON.parse(e.data);
        if (m.type === "ack") got.acks++;
        if (m.type === "error") got.errors.push(m.message);
        return;
      }
      got.pictures++;
      ws.send(JSON.stringify({ shown: header(e.data).frame }));
    };
    ws.onclose = () => { console.error("serve bench: the memory run viewer was dropped"); process.exit(1); };
    let n = 0;
    setInterval(() => ws.readyState === 1 && ws.send(JSON.stringify({ seq: n, step: { click: { gauge: "AP2", area: (n++ % 2) + 1 } } })), 1000);
    setInterval(() => {
      const v = new WebSocket(wsUrl);
      v.binaryType = "arraybuffer";
      v.onmessage = (e) => { if (typeof e.data !== "string") { got.visits++; v.close(); } };
    }, 10000);
    setTimeout(() => {
      console.log(`viewer: ${got.pictures} pictures, ${got.acks} of ${n} clicks acknowledged, ${got.visits} visits, ${got.errors.length} errors ${got.errors.slice(0, 3).join("; ")}`);
      process.exit(got.errors.length || got.acks < n - 2 || got.pictures < minutes * 60 ? 1 : 0);
    }, minutes * 60000);' "$url" "$long" >"$work/viewer" &
  client=$!
  for ((m = 0; m <= long; m++)); do
    kib=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null) ||
      { echo; echo "serve bench: panelhost serve ended during the memory run:" >&2; tail -5 "$work/err" >&2; exit 1; }
    printf '%s ' "$kib"
    ((m < long)) && sleep 60
  done
  echo
  status=0
  wait "$client" || status=$?
  cat "$work/viewer"
  ((status == 0)) ||
    { echo "serve bench: the memory run's viewer failed (status $status): its figures do not count" >&2; exit 1; }
fi
kill "$pid"; wait "$pid" || true; pid=
tail -1 "$work/err"
