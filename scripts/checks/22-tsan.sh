# The live server's and the flight feed's tests under ThreadSanitizer: the
# frame thread, the server's I/O thread, the recording's streaming thread and
# the JSBSim reader threads share state, and any race between them fails
# here. Only what those tests run is built (the tsan preset's targets:
# test_serve, test_flight, and the panelhost and module they drive), with
# gcc, whose runtime the module's shared libraries take too.
#
# A report stops the process that made it (halt_on_error) and is written to
# a file of its own as well, so that one from a panelhost the tests started
# fails the check even when the test itself went on: the check prints each
# and fails. No suppressions for our own code.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)"

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
status=0
TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:log_path=$reports/tsan" \
  ctest --preset tsan -j "$(nproc)" || status=$?
found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  for f in $found; do
    echo "== $f"
    cat "$f"
  done
  echo "22-tsan: ThreadSanitizer reported $(echo "$found" | wc -l) race(s) or misuse(s) above"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "22-tsan: the serve and flight tests failed under ThreadSanitizer (ctest exit $status)"
  exit "$status"
fi
echo "22-tsan: the serve and flight tests ran under ThreadSanitizer with no report"
