#!/usr/bin/env bash
# Installs what building and testing need, builds the project twice (warnings
# as errors; then with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds, then the fuzz targets and the
# ThreadSanitizer run (scripts/test.d/). Ends with a summary of what ran.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

MATROSKAENC_WITH_READERS=1 ./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

# Each stage appends one line to the summary; the last lines of the run are
# the summary, so that a reader of the end of the log sees what ran.
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export MATROSKAENC_TEST_SUMMARY=$summary

# Builds in $2 and runs every test of the build once; a test that fails is
# run once more (a real browser on a loaded machine may miss a deadline
# once), and a second failure counts.
run_suite() {
  local label=$1 dir=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATROSKAENC_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local log="$dir/ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:2 --no-tests=error \
    | tee "$log"
  local ran
  ran=$(grep -Eo 'tests passed, 0 tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1)
  printf '   %-34s %s tests passed\n' "$label" "${ran:?no test count in $log}" >>"$summary"
}

echo "== build and test (warnings are errors)"
run_suite "build with warnings as errors" build/ci
echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "AddressSanitizer+UBSan build" build/ci-sanitize \
  -DMATROSKAENC_SANITIZE=address,undefined -DMATROSKAENC_BUILD_BENCH=OFF

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra")"
  bash "$extra"
done

echo "== summary"
cat "$summary"
echo "== all tests passed"
