#!/usr/bin/env bash
# What `panelhost run` costs as a whole process: the whole panel of
# scenarios/demo/00-panel.json flown for 20,000 frames (about 18 minutes of
# panel time) with its trace written to a file, RUNS times (default 5). Prints
# the median wall and CPU (user + system) seconds of a run, and frames per
# second and per CPU second from them.
#   tests/bench/panel_run.sh [BUILD_DIR]        (RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/need_tool.sh
help_if_asked "$0" "${1:-}"
build=${1:-build/default}
runs=${RUNS:-5}
panelhost=$build/panelhost/panelhost
need_built panel_run.sh "$panelhost" "$build" panelhost
need_tool panel_run.sh python3 python3 1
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
python3 - "$runs" "$panelhost" "$work" <<'PY'
import resource, statistics, subprocess, sys, time

runs, panelhost, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
command = [panelhost, "run", f"{work}/panel-20000.json", "--trace", f"{work}/trace.jsonl"]
walls, cpus = [], []
for _ in range(runs):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    rc = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    t1 = time.perf_counter()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if rc != 0:
        sys.exit(f"panel_run.sh: {' '.join(command)} exited with {rc}")
    walls.append(t1 - t0)
    cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
wall, cpu = statistics.median(walls), statistics.median(cpus)
print(f"{runs} runs of 20,000 frames with the trace, medians: {wall:.3f} s wall, {cpu:.3f} s CPU")
print(f"{20000 / wall:,.0f} frames a second, {20000 / cpu:,.0f} frames a CPU second")
PY
