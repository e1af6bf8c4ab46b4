#!/usr/bin/env bash
# demo-fault-box.sh <wine64> <qklog_demo.exe>
# Runs the demo on the display already set up (DISPLAY, WINEPREFIX and its
# server) and stands in for the user at its "Application Fault" box: finds
# the window, prints its text and presses OK. The demo never waits for ever:
# a box that does not appear in time, an OK that does not close it, or a demo
# that does not finish in time ends the demo, with a message saying so.
set -u
wine=$1
demo=$2
box_patience=${QKLOG_DEMO_BOX_SECONDS:-180}
end_patience=${QKLOG_DEMO_END_SECONDS:-300}

"$wine" "$demo" &
demo_pid=$!

end_demo() {
  echo "run-demo: $1; ending the demo" >&2
  "${WINESERVER:-/usr/lib/wine/wineserver64}" -k >/dev/null 2>&1
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  exit 1
}

# The box comes after the dump is written, which takes Wine a while.
box=
deadline=$((SECONDS + box_patience))
while [ -z "$box" ] && kill -0 "$demo_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || end_demo "no \"Application Fault\" box within ${box_patience} s"
  box=$(xdotool search --name '^Application Fault$' 2>/dev/null | head -n 1)
  [ -n "$box" ] || sleep 0.5
done

if [ -n "$box" ]; then
  echo "run-demo: the \"Application Fault\" box is shown; its text:"
  "$wine" "$demo" --fault-box 2>/dev/null || echo "  (its text could not be read)"
  echo "run-demo: pressing OK"
  pressed=0
  for _ in $(seq 20); do
    xdotool key --window "$box" Return >/dev/null 2>&1
    sleep 0.5
    xdotool search --name '^Application Fault$' >/dev/null 2>&1 || { pressed=1; break; }
  done
  [ $pressed -eq 1 ] || end_demo "OK did not close the box"
fi

deadline=$((SECONDS + end_patience))
while kill -0 "$demo_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || end_demo "the demo did not finish within ${end_patience} s"
  sleep 0.5
done
wait "$demo_pid"
