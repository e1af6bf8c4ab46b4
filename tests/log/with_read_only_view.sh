#!/usr/bin/env bash
# with_read_only_view.sh <wine prefix> <wine64> <program> [arguments...]
# Runs a Windows program under Wine in a private mount namespace where one
# fresh folder is seen twice: writable at $QKLOG_WRITABLE_VIEW and read-only
# at $QKLOG_READ_ONLY_VIEW (a read-only bind mount of the first), as a folder
# under Program Files is to a standard user. Root ignores file permissions, so
# only a read-only mount refuses it. Wine's server opens the files, so it runs
# inside the namespace too, with a prefix of its own. The mounts end with the
# namespace; the folder is removed afterwards. Exits with the program's status.
set -u
prefix=$1
wine=$2
shift 2
wineserver=$(dirname "$wine")/wineserver64

if [ "${QKLOG_VIEWS:-}" = "" ]; then
  views=$(mktemp -d "${TMPDIR:-/tmp}/qklog-views.XXXXXX") || exit 1
  mkdir "$views/writable" "$views/read-only"
  # A server of this prefix outside the namespace would open files past the
  # read-only mount.
  WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1
  QKLOG_VIEWS=$views unshare --mount --propagation private bash "$0" "$prefix" "$wine" "$@"
  status=$?
  rm -rf "$views"
  exit $status
fi

views=$QKLOG_VIEWS
unset QKLOG_VIEWS
mount --bind "$views/writable" "$views/read-only" &&
  mount -o remount,bind,ro "$views/read-only" || {
  echo "with_read_only_view: cannot mount a read-only view" >&2
  exit 1
}
export QKLOG_WRITABLE_VIEW="$views/writable" QKLOG_READ_ONLY_VIEW="$views/read-only"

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
exit $status
