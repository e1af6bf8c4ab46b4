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

number_file=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
# Xvfb writes its display number once it accepts clients.
for _ in $(seq 200); do
  [ -s "$number_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$number_file")
rm -f "$number_file"
if [ -z "$number" ]; then
  echo "with_xvfb: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi

export DISPLAY=":$number" WINEPREFIX="$prefix"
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
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
