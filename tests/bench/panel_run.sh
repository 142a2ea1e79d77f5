#!/usr/bin/env bash
# What `panelhost run` costs as a whole process: the whole panel of
# scenarios/demo/00-panel.json flown for 20,000 frames (about 18 minutes of
# panel time) with its trace written to a file. Prints farm-bench's figures;
# frames per second = 20000 / median wall seconds.
#   tests/bench/panel_run.sh [BUILD_DIR] [farm-bench options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
shift || true
panelhost=$build/panelhost/panelhost
[ -x "$panelhost" ] || { echo "panel_run.sh: $panelhost not built (cmake --build $build --target panelhost cockpit)" >&2; exit 1; }
command -v farm-bench >/dev/null || { echo "panel_run.sh: farm-bench is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo's vars and host window, its steps stretched: lights on after 1,000
# frames, the GPWS self-test at 2,000, then cruise to 20,000.
sed -n '1,/"steps"/p' scenarios/demo/00-panel.json | sed '$d' > "$work/panel-20000.json"
cat >> "$work/panel-20000.json" <<'STEPS'
  "steps": [
    {"frames": 1000},
    {"vars": {"0xa": 1, "0x26c": 1}},
    {"frames": 1000},
    {"click": {"gauge": "GPWS", "area": 0}},
    {"frames": 18000}
  ]
}
STEPS
farm-bench "$@" -- "$panelhost" run "$work/panel-20000.json" --trace "$work/trace.jsonl"
