#!/bin/sh
# Runs a command on an Xvfb server of its own (Xvfb picks a free display
# number and writes it to a file) with Qt's xcb platform, then ends the server.
# A server that takes no client (another test's server, ending on the same
# number, removed its socket) is replaced by a new one, up to three times.
set -u
start_server() {
  dir=$(mktemp -d) || exit 1
  # -noreset: no reset when the probe below leaves, which would close the
  # command's connection if it came then.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>/dev/null &
  xvfb=$!
  display=""
  for _ in $(seq 1 100); do
    display=$(head -n 1 "$dir/display")
    [ -n "$display" ] && break
    sleep 0.1
  done
  rm -rf "$dir"
  [ -n "$display" ] || return 1
  command -v xdotool >/dev/null 2>&1 || return 0
  for _ in $(seq 1 50); do
    DISPLAY=":$display" timeout 20 xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
for _ in 1 2 3; do
  if start_server; then
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
    rc=$?
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    exit $rc
  fi
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
done
echo "Xvfb did not start" >&2
exit 1
