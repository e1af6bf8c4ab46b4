#!/usr/bin/env bash
# Builds and runs every benchmark: the cross build's *_bench.exe under Wine,
# then the native (optimised, no sanitizers) build's *_bench programs. Each
# prints its figures and its ratios against a baseline run in the same program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
. scripts/wine-env.sh
cross=${QKLOG_CROSS_BUILD:-build/cross}
native=build/native-bench

cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$cross" -j "$(nproc)"
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQKLOG_SANITIZE=OFF \
  -DQKLOG_BUILD_TESTS=OFF
cmake --build "$native" -j "$(nproc)"

start_wine "$root/$cross/wineprefix"
trap stop_wine EXIT
scratch=$(mktemp -d)
trap 'stop_wine; rm -rf "$scratch"' EXIT
for bench in "$cross"/bin/*_bench.exe; do
  [ -e "$bench" ] || continue
  echo "### $(basename "$bench") (Windows build, under Wine)"
  (cd "$scratch" && "$WINE64" "$root/$bench")
done
for bench in "$native"/bin/*_bench; do
  [ -x "$bench" ] || continue
  echo "### $(basename "$bench") (native build)"
  (cd "$scratch" && "$root/$bench")
done
