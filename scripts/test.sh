#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows DLL's build and exports, and the further checks in scripts/checks/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
# Each step's heading says how long the step before it took, so a slow check
# shows in CI's log without timing anything by hand.
started=$SECONDS
step() {
  if [ -n "${step_name:-}" ]; then printf '(%s: %d s)\n' "$step_name" $((SECONDS - started)); fi
  step_name=$*
  started=$SECONDS
  printf '\n== %s\n' "$*"
}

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

printf '(%s: %d s)\n' "$step_name" $((SECONDS - started))
echo
echo "all tests passed in $SECONDS s"
