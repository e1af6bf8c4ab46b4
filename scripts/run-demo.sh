#!/usr/bin/env bash
# Installs what is missing, builds QK_Log.dll and the demo host, and runs the
# demo under Wine. It prints what each family of the library did and where
# the files it wrote lie (build/cross/bin/Log, build/cross/bin/DemoLogs, ...),
# and ends by showing the demo's own log through the support tool qklog.
# With Xvfb and xdotool installed it runs on a private display, where Wine's
# Direct3D is real and the fault box is a window: the script reads the box and
# presses OK, since nobody else can.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh --demo
. scripts/wine-env.sh
cross=${QKLOG_CROSS_BUILD:-build/cross}
cmake -S . -B "$cross" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$cross" -j "$(nproc)" --target qklog_demo qklog

# A fresh run each time: the demo's folders beside the DLL start empty.
rm -rf "$cross/bin/Log" "$cross/bin/DemoLogs" "$cross/bin/DemoFiles"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  . scripts/xvfb-env.sh
  start_xvfb || { echo "run-demo: Xvfb did not start" >&2; exit 1; }
  # A prefix of its own: the headless tests' prefix is not shared with a display.
  start_wine "$root/$cross/wineprefix-demo"
  trap 'stop_wine; stop_xvfb' EXIT
  bash scripts/demo-fault-box.sh "$WINE64" "$cross/bin/qklog_demo.exe"
else
  start_wine "$root/$cross/wineprefix"
  trap stop_wine EXIT
  "$WINE64" "$cross/bin/qklog_demo.exe"
fi

# What a support engineer sees of the demo's process log, with the support tool.
echo
echo "== qklog log cat --name Log.txt build/cross/bin/Log"
"$WINE64" "$cross/bin/qklog.exe" log cat --name Log.txt "Z:$root/$cross/bin/Log"
