#!/usr/bin/env bash
# The Record button on a long session, measured: a viewer's frames while
# /record/trace streams a trace of hundreds of MB (frames a second and the
# longest wait between pictures, against the same viewer with nothing else
# going on), how fast the trace streams, and the server's memory before,
# during and after. A measurement, not one of the checks.
#
#   scripts/bench/record.sh [BUILD_DIR]     TRACE_MB=400 QUIET_SECONDS=5
#
# The trace is grown by the idle whole panel at ten times the real clock
# (about 3 MB a second on a quiet machine: 400 MB in a little over two
# minutes); progress is printed every ten seconds.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
trace_mb=${TRACE_MB:-400}
quiet=${QUIET_SECONDS:-5}
command -v node >/dev/null || { echo "record bench: install the Debian package nodejs" >&2; exit 1; }
cmake --build "$build" --target panelhost >/dev/null

work=$(mktemp -d)
pid=
cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$build/panelhost/panelhost" serve --port 0 >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q 'http://' "$work/out" && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/out") || { cat "$work/err" >&2; echo "record bench: panelhost serve did not start" >&2; exit 1; }
node --experimental-websocket --no-warnings scripts/bench/record_stall.mjs "$url" "$pid" "$trace_mb" "$quiet"
