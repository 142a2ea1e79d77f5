#!/usr/bin/env bash
# Instructions, machine load aside, counted by callgrind in the benchmark
# program:
#   frame   one frame of the whole panel in process (Host::frame), per frame
#   drawing one frame of the whole cockpit on the kept picture
#           (CockpitCanvas::draw in BM_RenderPanel), per frame, without what
#           the first frame does once: the bitmaps' pictures, their spans and
#           coverage, and the painted panel
# A measurement, not a test: it judges nothing and is no part of the checks.
#   scripts/bench/instructions.sh [BUILD_DIR]    (default build/default)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/need_tool.sh
help_if_asked "$0" "${1:-}"
build=${1:-build/default}
bench=$build/tests/bench_cockpit
need_built instructions.sh "$bench" "$build" bench_cockpit
need_tool instructions.sh valgrind valgrind 2
need_tool instructions.sh callgrind_annotate valgrind 2
need_tool instructions.sh python3 python3 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure NAME COLLECT FILTER MIN_TIME CALLER [ONCE...]
measure() {
  local name=$1 collect=$2 filter=$3 min_time=$4 caller=$5
  shift 5
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --toggle-collect="$collect" \
    "$bench" --benchmark_filter="$filter" --benchmark_min_time="$min_time" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes --tree=caller "$work/$name.out" >"$work/$name.txt" 2>/dev/null
  python3 - "$work/$name.txt" "$name" "$caller" "$@" <<'PY'
import re, sys
text, name, caller, once = open(sys.argv[1]).read(), sys.argv[2], sys.argv[3], sys.argv[4:]
number = lambda s: int(s.replace(",", ""))
total = number(re.search(r"([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", text).group(1))
calls = number(re.search(r"<\s+\S*:" + re.escape(caller) + r"\S* \(([\d,]+)x\)", text).group(1))
setup = 0
for f in once:
    m = re.search(r"^\s*([\d,]+) \([^)]*\)\s+\*\s+\S*:" + re.escape(f), text, re.M)
    setup += number(m.group(1)) if m else 0
print(f"{name:8s} {(total - setup) / calls:12,.0f} instructions a frame ({calls} frames)")
PY
}

measure frame 'panelhost::Host::frame()' 'BM_FullPanelFrame$' 0.2 \
  '(anonymous namespace)::BM_FullPanelFrame(benchmark::State&)'
measure drawing '*CockpitCanvas::draw*' 'BM_RenderPanel$' 4 \
  '(anonymous namespace)::BM_RenderPanel(benchmark::State&)' \
  'panelhost::render::Bitmap::argb(bool) const' 'panelhost::render::Renderer::coverage_of(' \
  'panelhost::render::Renderer::runs_of(' 'panelhost::render::painted_panel('
