#!/usr/bin/env bash
# Builds the console and opens it (on the demo backend unless BACKEND=grpc was configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" "$@"
program="${ORVEL_BUILD_DIR:-$root/build}/src/host/orvel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the console on a virtual X display (Xvfb)."
  for n in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 0.5
  echo "Virtual display :$n (take a screenshot with: DISPLAY=:$n import -window root shot.png)"
  DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$program"
else
  exec "$program"
fi
