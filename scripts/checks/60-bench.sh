# The benchmarks still build and run (a short run: this checks that they
# work, it measures nothing). For figures: build/default/tests/bench_cockpit.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=build/default/tests/bench_cockpit
cmake --build --preset default --target bench_cockpit >/dev/null
"$bench" --benchmark_min_time=0.01 --benchmark_counters_tabular=true
