#!/usr/bin/env bash
# The cockpit built to WebAssembly (the `web` preset: the module, the host's
# core and the renderer, docs/web.md) against panelhost on Linux, under
# Node.js: for every demo and example scenario (scenarios/demo/, scenarios/examples/) its trace equals
# `panelhost run --trace`'s line for line, and its picture of every frame
# `panelhost run --frames --panel --every N` draws (the first, every Nth, the
# last and each frame a lamp, flag or switch changed in; N is WEB_EVERY,
# default 10) is pixel-equal to that PNG. Prints the build's time and the
# sizes of korvanel.wasm and korvanel.js, then opens the static site
# (panelhost/web/) from file:// in chromium and sees it play.
#
# Options: --help. Needs the Debian packages emscripten, nodejs and chromium
# (scripts/setup.sh installs them).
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
    --every "$every" 2>/dev/null
  node --no-experimental-fetch tests/web/parity.mjs $web/korvanel.js "$s" "$work/$name.jsonl" "$work/$name" ||
    failed+=("$s")
done
if ((${#failed[@]})); then
  echo "59-web: the WebAssembly cockpit differs from panelhost on Linux in: ${failed[*]}" >&2
  exit 1
fi
echo "ok   every demo and example scenario: the same trace and the same pictures as panelhost on Linux"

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
