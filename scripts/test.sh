#!/usr/bin/env bash
# Installs what building and testing need, builds the project twice (warnings
# as errors; then with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every test in both builds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

MATROSKAENC_WITH_READERS=1 ./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMATROSKAENC_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -E '^conformance_(browser|firefox)$'
  # A real browser on a loaded machine may miss a deadline once; a second
  # failure counts.
  ctest --test-dir "$dir" --output-on-failure -R '^conformance_(browser|firefox)$' --repeat until-pass:2
}

echo "== build and test (warnings are errors)"
run_suite build/ci
echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/ci-sanitize -DMATROSKAENC_SANITIZE=address,undefined -DMATROSKAENC_BUILD_BENCH=OFF

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra")"
  bash "$extra"
done
echo "== all tests passed"
