# The readers of untrusted input under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, each a short run from its seed corpus:
#   fuzz_wave      any bytes as a call-out file must load or be refused cleanly;
#   fuzz_scenario  any bytes as a scenario must be accepted or refused with one
#                  short message naming the file;
#   fuzz_message   any text as a viewer's message to the live panel must be
#                  taken within the panel's limits or refused with a short
#                  reason the page can read.
#   FUZZ_SECONDS=600 scripts/checks/50-fuzz.sh   for a longer run of each
#   FUZZ_RUNS=10000000 ...                        for a number of executions
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/fuzz # the fuzz preset's folder
seconds=${FUZZ_SECONDS:-30}
runs=${FUZZ_RUNS:--1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzz_wave fuzz_scenario fuzz_message

# New inputs go to a scratch corpus; the seeds in the repository stay as
# they are. A crash leaves its input in $build/fuzz-artifacts/. The
# fuzzers run side by side, each on a core of its own for its full time.
corpus=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$corpus"
}
trap cleanup EXIT
mkdir -p "$build/fuzz-artifacts"
# target, seed corpus, longest input
rows=("fuzz_wave tests/fuzz/corpus/wave 4096" "fuzz_scenario scenarios/examples 8192"
  "fuzz_message tests/fuzz/corpus/message 4096")
for row in "${rows[@]}"; do
  read -r target seeds max_len <<<"$row"
  fuzzer=$(find "$build" -name "$target" -type f -perm -u+x | head -1)
  mkdir -p "$corpus/$target"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$fuzzer" -max_total_time="$seconds" -runs="$runs" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/" "$corpus/$target" "$seeds" >"$corpus/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!rows[@]}"; do
  read -r target _ <<<"${rows[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  log=$corpus/$target.log
  if [ "$status" -ne 0 ]; then
    tail -60 "$log"
    echo "50-fuzz: $target failed under the fuzzer (exit $status); the input is in $build/fuzz-artifacts/"
    failed=$status
    continue
  fi
  echo "$target:"
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb)' "$log"
done
pids=()
exit "$failed"
