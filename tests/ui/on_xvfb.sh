#!/bin/sh
# Runs a command on an Xvfb server of its own (Xvfb picks a free display
# number and writes it to a file) with Qt's xcb platform, then ends the server.
# -noreset: the server does not reset when its last client leaves, so a client
# that connects just then is not turned away.
set -u
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
xvfb=$!
display=""
for _ in $(seq 1 100); do
  display=$(head -n 1 "$dir/display")
  [ -n "$display" ] && break
  sleep 0.1
done
rm -rf "$dir"
if [ -z "$display" ]; then
  kill "$xvfb" 2>/dev/null
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
