#!/usr/bin/env bash
# Installs what building needs, builds the plug-in and the command-line host,
# and muxes the built-in demo into demo.webm and demo.mkv.
set -euo pipefail
caller=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

./scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMATROSKAENC_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"

if [ ! -x build/release/tools/mkvmux ]; then
  echo "built build/release/libmatroskaenc.so; the command-line host is not built yet"
  exit 0
fi
out=${1:-.}
case "$out" in /*) ;; *) out="$caller/$out" ;; esac
build/release/tools/mkvmux --demo "$out/demo.webm"
build/release/tools/mkvmux --demo "$out/demo.mkv"
echo "wrote $out/demo.webm and $out/demo.mkv"
