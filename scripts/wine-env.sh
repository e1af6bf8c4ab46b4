# Sourced by the run scripts: a Wine prefix of the build's own, and a server
# started before any test so that Wine's services do not inherit a test's
# output pipe (ctest would wait for that pipe for ever).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

# start_wine <prefix folder>
start_wine() {
  export WINEPREFIX="$1"
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 &
  QKLOG_WINESERVER_PID=$!
  "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  if [ -n "${QKLOG_WINESERVER_PID:-}" ]; then
    kill "$QKLOG_WINESERVER_PID" >/dev/null 2>&1 || true
    wait "$QKLOG_WINESERVER_PID" 2>/dev/null || true
  fi
}
