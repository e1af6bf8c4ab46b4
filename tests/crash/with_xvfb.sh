#!/usr/bin/env bash
# with_xvfb.sh <wine prefix> <wine64> <program> [arguments...]
# Runs a Windows program under Wine with a display: a private Xvfb server and
# a Wine prefix and server of its own, so that programs running headless in
# the build's main prefix at the same time never share a desktop with it.
# Everything it starts is stopped afterwards; exits with the program's status.
set -u
prefix=$1
wine=$2
shift 2
wineserver=$(dirname "$wine")/wineserver64

. "$(dirname "$0")/../../scripts/xvfb-env.sh"
if ! start_xvfb; then
  echo "with_xvfb: Xvfb did not start" >&2
  exit 1
fi

export WINEPREFIX="$prefix"
mkdir -p "$prefix"
# Wine's server and services start with their output elsewhere: they outlive
# the first program, and ctest would wait for a pipe they inherited.
"$wineserver" -p </dev/null >/dev/null 2>&1 &
server=$!
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

"$wine" "$@"
status=$?

"$wineserver" -k >/dev/null 2>&1
wait "$server" 2>/dev/null
stop_xvfb
exit $status
