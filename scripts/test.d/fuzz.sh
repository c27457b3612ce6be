#!/usr/bin/env bash
# Fuzzing and the ThreadSanitizer run, after the main suites of
# scripts/test.sh. Builds the libFuzzer targets with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, replays every target's
# seed corpus and regression inputs, fuzzes each target for a bounded time
# and fails on any crash; then builds the robustness test under
# ThreadSanitizer and runs its concurrency test.
#
#   MATROSKAENC_FUZZ_SECONDS  fuzzing time per target (default 30)
#   MATROSKAENC_FUZZ_JOBS     targets fuzzed at once (default: cores, at most 4)
#   MATROSKAENC_FUZZ_BUILD    build folder of the targets (default build/fuzz)
#   MATROSKAENC_TSAN_BUILD    build folder of the ThreadSanitizer run (default build/tsan)
#
# New inputs go to <fuzz build>/work/<target>/, crashes to
# <fuzz build>/artifacts/<target>/; the corpora in fuzz/ are only read.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
seconds=${MATROSKAENC_FUZZ_SECONDS:-30}
parallel=${MATROSKAENC_FUZZ_JOBS:-$jobs}
fuzz_build=${MATROSKAENC_FUZZ_BUILD:-build/fuzz}
tsan_build=${MATROSKAENC_TSAN_BUILD:-build/tsan}

echo "-- building the fuzz targets (clang; AddressSanitizer, UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMATROSKAENC_FUZZ=ON -DMATROSKAENC_WERROR=ON -DMATROSKAENC_BUILD_TESTS=OFF \
  -DMATROSKAENC_BUILD_TOOLS=OFF -DMATROSKAENC_BUILD_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" -j "$jobs" --target matroskaenc_fuzzers

targets=()
for binary in "$fuzz_build"/fuzz/*_fuzzer; do
  name=$(basename "$binary")
  targets+=("${name%_fuzzer}")
done

# Replays the target's inputs, then fuzzes it from them; the log keeps
# libFuzzer's own report.
fuzz_one() {
  local name=$1
  local inputs=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  local work="$fuzz_build/work/$name" artifacts="$fuzz_build/artifacts/$name"
  local log="$fuzz_build/logs/$name.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  "$fuzz_build/fuzz/${name}_replay" "${inputs[@]}" >"$log" 2>&1 || return 1
  "$fuzz_build/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "${inputs[@]}" >>"$log" 2>&1
}

echo "-- fuzzing ${#targets[@]} targets for ${seconds} s each, $parallel at a time"
failed=()
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  pids=()
  batch=("${targets[@]:first:parallel}")
  for name in "${batch[@]}"; do
    fuzz_one "$name" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed+=("${batch[$i]}")
    fi
  done
done

total_replayed=0
total_runs=0
for name in "${targets[@]}"; do
  log="$fuzz_build/logs/$name.log"
  replayed=$(grep -o 'replayed [0-9]* inputs' "$log" | head -n 1 || true)
  done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -n 1 || true)
  printf '   %-24s %-20s %s\n' "$name" "${replayed:-not replayed}" "${done_line:-no fuzzing run}"
  total_replayed=$((total_replayed + $(echo "${replayed:-0}" | grep -Eo '[0-9]+' || echo 0)))
  total_runs=$((total_runs + $(echo "${done_line:-Done 0}" | grep -Eo '^Done [0-9]+' | grep -Eo '[0-9]+' || echo 0)))
done
if [ "${#failed[@]}" -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "!! $name failed; the end of $fuzz_build/logs/$name.log:"
    tail -n 40 "$fuzz_build/logs/$name.log"
    ls "$fuzz_build/artifacts/$name" 2>/dev/null | sed "s|^|   crash input: $fuzz_build/artifacts/$name/|"
  done
  exit 1
fi

if [ -n "${MATROSKAENC_TEST_SUMMARY:-}" ]; then
  printf '   %-34s %d targets, %d saved inputs replayed, %d fuzzing runs\n' "libFuzzer targets" \
    "${#targets[@]}" "$total_replayed" "$total_runs" >>"$MATROSKAENC_TEST_SUMMARY"
fi

echo "-- concurrency test under ThreadSanitizer"
cmake -S . -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATROSKAENC_WERROR=ON \
  -DMATROSKAENC_SANITIZE=thread -DMATROSKAENC_BUILD_TOOLS=OFF -DMATROSKAENC_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_build" -j "$jobs" --target robustness_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$tsan_build/tests/robustness_test" --gtest_filter='Concurrency.*' | tee "$tsan_build/tsan.log"
if [ -n "${MATROSKAENC_TEST_SUMMARY:-}" ]; then
  tsan_ran=$(grep -Eo 'PASSED  \] [0-9]+ test' "$tsan_build/tsan.log" | grep -Eo '[0-9]+' || echo 0)
  printf '   %-34s %s tests passed\n' "ThreadSanitizer build" "$tsan_ran" >>"$MATROSKAENC_TEST_SUMMARY"
fi
