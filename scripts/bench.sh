#!/usr/bin/env bash
# Builds Release and runs the benchmark; the JSON figures go to standard
# output.
#   scripts/bench.sh [BENCH-ARGS...]
#     e.g. scripts/bench.sh                   the main mode (about a minute)
#          scripts/bench.sh --mkvmux          mkvmux end to end against cat
#          scripts/bench.sh --case small      only the named case group
# BUILD_DIR (default build/bench) chooses the build folder, JOBS the build jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build=${BUILD_DIR:-build/bench}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMATROSKAENC_BUILD_TESTS=OFF \
  -DMATROSKAENC_BUILD_BENCH=ON >&2
cmake --build "$build" -j "$jobs" --target matroskaenc_bench >&2
exec "$build/bench/matroskaenc_bench" "$@"
