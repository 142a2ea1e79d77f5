#!/usr/bin/env bash
# The main job: builds the module and panelhost, then flies the demo scenario
# and says where its outputs are.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

out=out/demo
rm -rf "$out"
mkdir -p "$out"
build/default/panelhost/for s in scenarios/demo/*.json; do
  name=$(basename "$s" .json)
  build/default/panelhost/panelhost run "$s" --trace "$out/$name.jsonl"
done
echo
echo "demo outputs in $out/:"
echo "  trace.jsonl  one line per frame and per click: element values, key events, call-outs"
