#!/usr/bin/env bash
# Builds everything and runs every test: the unit and end-to-end tests, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# Windows DLL's build and exports, and the further checks in scripts/checks/.
#
#   scripts/test.sh           everything, on the machine as it is
#   scripts/test.sh --busy    the same with every core kept busy by spinning
#                             processes of the run's own (one a core, at the
#                             run's priority), stopped by their PIDs when it
#                             ends: the checks must hold on a loaded machine
set -euo pipefail
cd "$(dirname "$0")/.."
busy=0
for arg in "$@"; do
  case $arg in
    --busy) busy=1 ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test.sh: unknown option '$arg'; see 'scripts/test.sh --help'" >&2; exit 2 ;;
  esac
done
./scripts/setup.sh

spinners=()
stop_spinners() { for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done; }
if ((busy)); then
  trap stop_spinners EXIT
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    spinners+=($!)
  done
  echo "test.sh: ${#spinners[@]} spinning processes keep every core busy (PIDs ${spinners[*]})"
fi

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
