# Sourced by scripts and tests that need a display: a private Xvfb server.
#
# start_xvfb: starts it, exports DISPLAY and sets QKLOG_XVFB_PID; returns 1
# when it did not come up. stop_xvfb: stops it.

start_xvfb() {
  local number_file number
  number_file=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$number_file" >/dev/null 2>&1 &
  QKLOG_XVFB_PID=$!
  # Xvfb writes its display number once it accepts clients.
  for _ in $(seq 200); do
    [ -s "$number_file" ] && break
    kill -0 "$QKLOG_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  number=$(head -n 1 "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$number"
}

stop_xvfb() {
  if [ -n "${QKLOG_XVFB_PID:-}" ]; then
    kill "$QKLOG_XVFB_PID" 2>/dev/null || true
    wait "$QKLOG_XVFB_PID" 2>/dev/null || true
    QKLOG_XVFB_PID=
  fi
}
