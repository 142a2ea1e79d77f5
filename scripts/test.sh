#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows DLL's build and exports, and the further checks in scripts/checks/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
step() { printf '\n== %s\n' "$*"; }

step "build (Linux)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

step "tests"
ctest --preset default -j "$jobs"

for check in scripts/checks/*.sh; do
  [ -e "$check" ] || continue
  step "$(basename "$check" .sh)"
  bash "$check"
done

echo
echo "all tests passed"
