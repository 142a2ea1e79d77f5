#!/usr/bin/env bash
# Branch coverage of the tests, by area: builds the tests with gcc --coverage
# in build/coverage, runs them, and prints each area's branch coverage
# (gcovr, leaving out branches the compiler marks unreachable and the
# branches it adds for exceptions), the area's goal, and every branch the
# tests leave untaken in the areas below their goal.
#   scripts/coverage.sh            build, run the tests, report
#   REPORT_ONLY=1 scripts/coverage.sh   report on the last run
set -euo pipefail
cd "$(dirname "$0")/.."
build=${COVERAGE_BUILD:-build/coverage}
command -v gcovr >/dev/null || { echo "coverage: gcovr is missing; install the Debian package gcovr (scripts/setup.sh)" >&2; exit 1; }

if [ -z "${REPORT_ONLY:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
  cmake --build "$build" -j "$(nproc)"
  find "$build" -name '*.gcda' -delete
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure >"$build/coverage-tests.log" 2>&1 ||
    { tail -40 "$build/coverage-tests.log"; echo "coverage: the tests failed" >&2; exit 1; }
fi

gcovr -r . "$build" --exclude-unreachable-branches --exclude-throw-branches \
  --filter 'module/' --filter 'sound/' --filter 'gauges/' --filter 'platform/posix/' \
  --json "$build/coverage.json" >/dev/null

python3 - "$build/coverage.json" <<'PY'
import json, sys
# area, goal in per cent of branches
areas = [("module/", 95), ("sound/", 95), ("gauges/", 95), ("platform/posix/", 90)]
files = json.load(open(sys.argv[1]))["files"]
failed = False
for prefix, goal in areas:
    total = taken = 0
    untaken = []
    for f in files:
        if not f["file"].startswith(prefix):
            continue
        for line in f["lines"]:
            for b in line.get("branches", []):
                total += 1
                if b["count"] > 0:
                    taken += 1
                else:
                    untaken.append(f"{f['file']}:{line['line_number']}")
    pct = 100.0 * taken / total if total else 100.0
    mark = "ok" if pct >= goal else "BELOW GOAL"
    failed |= pct < goal
    print(f"{prefix:18} {pct:5.1f} % of {total} branches (goal {goal} %) {mark}")
    if pct < goal:
        seen = {}
        for u in untaken:
            seen[u] = seen.get(u, 0) + 1
        for where, n in sorted(seen.items()):
            print(f"    untaken: {where} ({n} branch{'es' if n > 1 else ''})")
sys.exit(1 if failed and "--strict" in sys.argv else 0)
PY
