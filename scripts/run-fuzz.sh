#!/usr/bin/env bash
# Fuzz campaigns: builds every target of tests/fuzz with clang, libFuzzer and
# the address and undefined-behaviour sanitizers (build/fuzz), then runs the
# targets one after the other, niced, for the given seconds each (default 600).
#
#   bash scripts/run-fuzz.sh [seconds per target] [target names...]
#
# Each campaign starts from the target's seeds (tests/fuzz/corpus/<name>) and
# grows a scratch corpus in build/fuzz/corpus/<name>; what it finds lands in
# build/fuzz/findings/<name>/ and its log in build/fuzz/logs/<name>.log. A
# finding belongs in tests/fuzz/corpus/<name>/ together with its fix. Needs the
# packages of scripts/setup.sh (clang, libclang-rt-14-dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${1:-600}
[ $# -gt 0 ] && shift
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

build=${QKLOG_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQKLOG_FUZZ=ON -DQKLOG_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

status=0
for name in "${targets[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/logs"
  log="$build/logs/$name.log"
  echo "fuzz: $name for ${seconds}s"
  # libFuzzer's exit status is non-zero when it stops on a finding.
  if ! nice -n 10 "$build/bin/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" \
      "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  findings=$(find "$build/findings/$name" -type f | wc -l)
  echo "fuzz: $name: $runs executions, $findings findings (log: $log)"
done
exit $status
