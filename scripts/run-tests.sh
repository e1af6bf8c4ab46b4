#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the cross
# build under Wine (unit tests, process scenarios, export/import and install
# checks), then the native build of the portable core under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
bash scripts/setup.sh
. scripts/wine-env.sh

cross=${QKLOG_CROSS_BUILD:-build/cross}
native=${QKLOG_NATIVE_BUILD:-build/native}

cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$cross" -j "$jobs"

start_wine "$root/$cross/wineprefix"
trap stop_wine EXIT
status=0
# Now and then Wine fails to start a program at all (the test "fails" in a few
# milliseconds with no output): a failed test gets one more run, and its first
# failure stays in the output above.
ctest --test-dir "$cross" --output-on-failure -j "$jobs" --repeat until-pass:2 || status=1
stop_wine
trap - EXIT

# The native tests of the dump reader read the fault dumps the cross tests made.
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKLOG_BUILD_BENCH=OFF \
  -DQKLOG_CROSS_BUILD_DIR="$(cd "$cross" && pwd)"
cmake --build "$native" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$native" --output-on-failure -j "$jobs" --no-tests=ignore || status=1

if [ $status -ne 0 ]; then
  echo "FAILED: see the output above"
fi
exit $status
