# The WAV loader under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer: a short run from the seed corpus (any bytes as
# a call-out file must load or be refused cleanly).
#   FUZZ_SECONDS=600 scripts/checks/50-fuzz.sh   for a longer run
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/fuzz # the fuzz preset's folder
seconds=${FUZZ_SECONDS:-30}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# New inputs go to a scratch corpus; the seeds in the repository stay as
# they are. A crash leaves its input in $build/fuzz-artifacts/.
fuzzer=$(find "$build" -name fuzz_wave -type f -perm -u+x | head -1)
corpus=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$log"' EXIT
mkdir -p "$build/fuzz-artifacts"
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" "$corpus" tests/fuzz/corpus/wave >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -60 "$log"
  echo "50-fuzz: the loader failed under the fuzzer; the input is in $build/fuzz-artifacts/"
  exit "$status"
fi
grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb)' "$log"
