#!/usr/bin/env bash
# Installs what is missing, builds QK_Log.dll and the demo host, and runs the
# demo under Wine. It prints what each family of the library did and where
# the files it wrote lie (build/cross/bin/Log, build/cross/bin/DemoLogs, ...),
# and ends by showing the demo's own log through the support tool qklog.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
. scripts/wine-env.sh
cross=${QKLOG_CROSS_BUILD:-build/cross}
cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$cross" -j "$(nproc)" --target qklog_demo qklog

start_wine "$root/$cross/wineprefix"
trap stop_wine EXIT
# A fresh run each time: the demo's folders beside the DLL start empty.
rm -rf "$cross/bin/Log" "$cross/bin/DemoLogs" "$cross/bin/DemoFiles"
"$WINE64" "$cross/bin/qklog_demo.exe"

# What a support engineer sees of the demo's process log, with the support tool.
echo
echo "== qklog log cat --name Log.txt build/cross/bin/Log"
"$WINE64" "$cross/bin/qklog.exe" log cat --name Log.txt "Z:$root/$cross/bin/Log"
