#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the cross
# build under Wine (unit tests, process scenarios, export/import and install
# checks), then the native build of the portable core under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the tests that run many threads under
# ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
bash scripts/setup.sh
. scripts/wine-env.sh

status=0
# The lines the last commit touched follow .clang-format (a failure is said
# here and counted at the end; the builds and tests still run).
bash scripts/format-check.sh || status=1

cross=${QKLOG_CROSS_BUILD:-build/cross}
native=${QKLOG_NATIVE_BUILD:-build/native}
tsan=${QKLOG_TSAN_BUILD:-build/tsan}

cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$cross" -j "$jobs"

start_wine "$root/$cross/wineprefix"
trap stop_wine EXIT
# Now and then Wine fails to start a program at all (the test "fails" in a few
# milliseconds with no output): such a test gets one more run, said in the
# output. A test that printed anything and failed fails the run.
retried="$cross/Testing/retried-tests.txt"
rm -f "$retried"
python3 scripts/ctest_retry_unstarted.py --test-dir "$cross" --jobs "$jobs" --record "$retried" \
  || status=1
stop_wine
trap - EXIT

# The native tests of the dump reader read the fault dumps the cross tests made.
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKLOG_BUILD_BENCH=OFF \
  -DQKLOG_CROSS_BUILD_DIR="$(cd "$cross" && pwd)"
cmake --build "$native" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$native" --output-on-failure -j "$jobs" --no-tests=ignore || status=1

# ThreadSanitizer cannot share a program with AddressSanitizer: a build of its
# own, holding only the core and the test programs that run many threads (the
# tests set TSAN_OPTIONS so that a report fails them).
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQKLOG_BUILD_BENCH=OFF \
  -DQKLOG_TSAN=ON
cmake --build "$tsan" -j "$jobs"
ctest --test-dir "$tsan" --output-on-failure -j "$jobs" || status=1

# Counted last, so that a count that rises from run to run is seen.
retry_count=$(wc -l <"$retried" 2>/dev/null || echo unknown)
retry_names=$(paste -sd ' ' "$retried" 2>/dev/null || true)
echo "cross tests run again after failing with no output (Wine did not start them):" \
  "$retry_count${retry_names:+ ($retry_names)}"
if [ $status -ne 0 ]; then
  echo "FAILED: see the output above"
fi
exit $status
