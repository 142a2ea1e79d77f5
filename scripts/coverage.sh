#!/usr/bin/env bash
# Branch coverage of the tests, by area: builds the tests with gcc --coverage
# in build/coverage, runs them, and prints each area's branch coverage
# (gcovr, leaving out branches the compiler marks unreachable and the
# branches it adds for exceptions) beside its goal, every branch the tests
# leave untaken, and the branches left out of the count by a marker in the
# source with the reason the marker gives.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOF'
usage: scripts/coverage.sh [--report-only] [--strict]
  Builds the tests with gcc --coverage in build/coverage (COVERAGE_BUILD to
  choose another folder), runs them with ctest and prints, per area, the
  per cent of branches taken, the goal and ok or BELOW GOAL; then the
  branches left untaken, and those left out of the count and why.
  --report-only   report on the last run without building or running
  --strict        exit 1 when an area is below its goal
Needs gcovr (the Debian package gcovr; scripts/setup.sh installs it).
EOF
}

report_only=${REPORT_ONLY:-}
strict=
for arg in "$@"; do
  case $arg in
    --help|-h) usage; exit 0 ;;
    --report-only) report_only=1 ;;
    --strict) strict=1 ;;
    *) echo "coverage: unknown option '$arg'; see scripts/coverage.sh --help" >&2; exit 2 ;;
  esac
done

build=${COVERAGE_BUILD:-build/coverage}
command -v gcovr >/dev/null || { echo "coverage: gcovr is missing; install the Debian package gcovr (scripts/setup.sh)" >&2; exit 1; }

if [ -z "$report_only" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
  cmake --build "$build" -j "$(nproc)"
  find "$build" -name '*.gcda' -delete
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure >"$build/coverage-tests.log" 2>&1 ||
    { tail -40 "$build/coverage-tests.log"; echo "coverage: the tests failed (all of it in $build/coverage-tests.log)" >&2; exit 1; }
elif [ ! -d "$build" ]; then
  echo "coverage: no earlier run in $build to report on; run scripts/coverage.sh without --report-only first" >&2
  exit 1
fi

# The areas and their goals, and the marker reasons, are read by the report
# below; a branch left out of the count carries its reason on its own line:
#   if (x == nullptr)   // GCOVR_EXCL_BR_LINE: why no test can reach it
gcovr -r . "$build" --exclude-unreachable-branches --exclude-throw-branches \
  --filter 'module/' --filter 'sound/' --filter 'gauges/' --filter 'platform/posix/' \
  --json "$build/coverage.json" >/dev/null

python3 - "$build/coverage.json" "$strict" <<'PY'
import json, os, re, sys
# area, goal in per cent of branches
areas = [("module/", 95), ("sound/", 95), ("gauges/", 95), ("platform/posix/", 90)]
files = json.load(open(sys.argv[1]))["files"]
strict = sys.argv[2] == "1"
failed = False
untaken_by_area = {}
print(f"{'area':18} {'taken':>7}  {'branches':>9}  {'goal':>6}")
for prefix, goal in areas:
    total = taken = 0
    untaken = {}
    for f in files:
        if not f["file"].startswith(prefix):
            continue
        for line in f["lines"]:
            for b in line.get("branches", []):
                total += 1
                if b["count"] > 0:
                    taken += 1
                else:
                    where = f"{f['file']}:{line['line_number']}"
                    untaken[where] = untaken.get(where, 0) + 1
    pct = 100.0 * taken / total if total else 100.0
    ok = pct >= goal
    failed |= not ok
    untaken_by_area[prefix] = untaken
    print(f"{prefix:18} {pct:6.1f} %  {total:9}  {goal:4} %  {'ok' if ok else 'BELOW GOAL'}")

def line_key(where):
    name, number = where.rsplit(":", 1)
    return name, int(number)

print("\nUntaken (no test takes them yet):")
for prefix, _ in areas:
    untaken = untaken_by_area[prefix]
    if not untaken:
        print(f"  {prefix}: none")
        continue
    by_file = {}
    for where, n in untaken.items():
        name, number = line_key(where)
        by_file.setdefault(name, []).append((number, n))
    for name in sorted(by_file):
        lines = ", ".join(f"{l}" + (f" ({n})" if n > 1 else "") for l, n in sorted(by_file[name]))
        print(f"  {name}: {lines}")

print("\nLeft out of the count, and why:")
marker = re.compile(r"GCOVR_EXCL_BR_(LINE|START)\s*:?\s*(.*)")
found = 0
for prefix, _ in areas:
    for root, _, names in os.walk(prefix.rstrip("/")):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as src:
                for number, text in enumerate(src, 1):
                    m = marker.search(text)
                    if m:
                        found += 1
                        reason = m.group(2).strip() or "NO REASON GIVEN"
                        print(f"  {path}:{number}: {reason}")
if found == 0:
    print("  none")
sys.exit(1 if failed and strict else 0)
PY
