#!/usr/bin/env bash
# The cockpit built to WebAssembly (the `web` preset: the module, the host's
# core and the renderer, docs/web.md) against panelhost on Linux, under
# Node.js: for every demo and example scenario (scenarios/demo/, scenarios/examples/) its trace equals
# `panelhost run --trace`'s line for line, and its picture of every frame
# `panelhost run --frames --panel --every N` draws (the first, every Nth, the
# last and each frame a lamp, flag or switch changed in; N is WEB_EVERY,
# default 10) is pixel-equal to that PNG, and the sound it hands out a frame
# at a time equals `run --audio`'s WAV sample for sample. A recorded flight
# (WEB_FLIGHTS, default 10-engine-start: scenarios/flights/NAME.json with
# NAME.csv) the same, its trace as trace_compare.py --explain web-flight
# compares it (the radios' last bit: musl's sin, cos, atan2, hypot against
# glibc's). Prints the build's time and the sizes of korvanel.wasm and
# korvanel.js, then opens the static site (panelhost/web/) from file:// in
# chromium: it plays, a click reaches the module, and every demo scenario and
# the flights, played through the page's own drawing, give the same trace,
# canvases (read back) and sound as panelhost on Linux. Last, `panelhost site
# --out DIR` writes the site, and the guide (`panelhost guide --site`) holds
# each gauge live and clickable.
#
# Options: --help. Needs the Debian packages emscripten, nodejs and chromium
# (scripts/setup.sh installs them). WEB_EVERY=1 compares every frame's picture.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/need_tool.sh
help_if_asked "$0" "${1:-}"
./scripts/setup.sh
need_tool 59-web em++ emscripten
need_tool 59-web node nodejs
every=${WEB_EVERY:-10}

cmake --preset default >/dev/null
cmake --build --preset default --target panelhost >/dev/null
started=$SECONDS
cmake --preset web >/dev/null
cmake --build --preset web -j "${WEB_JOBS:-4}" >/dev/null
echo "web preset built in $((SECONDS - started)) s ($(nproc) cores here, -j ${WEB_JOBS:-4}; 0 s when nothing changed)"
web=build/web/web
printf 'sizes: korvanel.wasm %s bytes, korvanel.js %s bytes\n' "$(stat -c %s $web/korvanel.wasm)" "$(stat -c %s $web/korvanel.js)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for s in scenarios/demo/*.json scenarios/examples/*.json; do
  name=$(basename "$s" .json)
  build/default/panelhost/panelhost run "$s" --trace "$work/$name.jsonl" --frames "$work/$name" --panel \
    --every "$every" --audio "$work/$name.wav" 2>/dev/null
  node --no-experimental-fetch tests/web/parity.mjs $web/korvanel.js "$s" "$work/$name.jsonl" "$work/$name" \
    --audio "$work/$name.wav" || failed+=("$s")
done
# The recorded flights: the trace and the sound under Node.js (their pictures
# in chromium below).
flights=()
for f in ${WEB_FLIGHTS:-10-engine-start}; do
  s=scenarios/flights/$f.json csv=scenarios/flights/$f.csv
  [[ -f $s && -f $csv ]] || { echo "59-web: WEB_FLIGHTS: no $s with $csv" >&2; exit 2; }
  build/default/panelhost/panelhost run "$s" --flight "$csv" --trace "$work/flight-$f.jsonl" \
    --frames "$work/flight-$f" --panel --every "$every" --audio "$work/flight-$f.wav" 2>/dev/null
  node --no-experimental-fetch tests/web/parity.mjs $web/korvanel.js "$s" "$work/flight-$f.jsonl" - \
    --flight "$csv" --audio "$work/flight-$f.wav" || failed+=("$s --flight $csv")
  flights+=("flights/$f.json,$f.csv,$work/flight-$f.jsonl,$work/flight-$f,$work/flight-$f.wav")
done
if ((${#failed[@]})); then
  echo "59-web: the WebAssembly cockpit differs from panelhost on Linux in: ${failed[*]}" >&2
  exit 1
fi
echo "ok   every demo and example scenario and the flights: the same trace, pictures and sound as panelhost on Linux"

# The static site from disk in chromium.
source scripts/lib/browser_check.sh
browser_check_start 59-web
build/default/panelhost/panelhost run scenarios/demo/00-panel.json --trace "$work/site.jsonl" --frames "$work/site" \
  --panel --every 100000 2>/dev/null
printf '{"gauges": [' >"$work/bad.json"
bad=$(build/default/panelhost/panelhost run "$work/bad.json" 2>&1 >/dev/null || true)
node tests/web/site.mjs $web/site "$work/site/panel-000001.png" "$work/bad.json" "$bad"
echo "ok   the static site plays from disk in chromium"

# The live page drawing the module's answers with the WebAssembly cockpit:
# pixel-equal to the pictures of the same held frames; without WebAssembly,
# the pictures. Its own server, started and stopped by PID inside.
cmake --build --preset default --target panelhost >/dev/null
PANELHOST_WEB_DIR=$web node tests/browser/answers.mjs build/default/panelhost/panelhost \
  scenarios/demo/10-gpws-approach.json 6 build/checks/59-web
echo "ok   the live page draws the answers as the pictures show them"

runs=()
for s in scenarios/demo/*.json; do
  name=$(basename "$s" .json)
  runs+=("$name.json,,$work/$name.jsonl,$work/$name,$work/$name.wav")
done
node tests/web/site_parity.mjs $web/site "${runs[@]}" "${flights[@]}"
echo "ok   in chromium, every demo scenario and the flights: the same trace, canvases and sound as panelhost on Linux"

# panelhost site, and the guide holding each gauge live.
build/default/panelhost/panelhost site --out "$work/guide/site" --no-build >/dev/null
for f in index.html site.js style.css korvanel.js; do
  cmp -s "$web/site/$f" "$work/guide/site/$f" || { echo "59-web: panelhost site wrote another $f" >&2; exit 1; }
done
build/default/panelhost/panelhost guide --out "$work/guide" --site site >/dev/null
node tests/web/guide.mjs "$work/guide/index.html"
echo "ok   panelhost site writes the site; the guide holds each gauge live"
