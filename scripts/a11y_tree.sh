#!/usr/bin/env bash
# Prints what a screen reader reads of the console on Linux: starts it on the demo backend on a
# virtual X display, under a private D-Bus session with the AT-SPI bus, signs in and moves around
# by accessible actions only (text set in fields, buttons and tabs pressed), and prints the tree of
# each screen with roles, names, states and actions, and the count of focusable controls on show
# that have no name or a generic role.
#
#   bash scripts/a11y_tree.sh [SCREEN ...]   screens: signin devices device digest actions (default all)
#
# Needs Xvfb, dbus-run-session, at-spi2-core and python3-pyatspi (Debian); it says what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="${ORVEL_BUILD_DIR:-$root/build}/src/host/orvel"

missing=()
for p in xvfb dbus at-spi2-core python3-pyatspi; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Missing Debian packages: ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
  exit 2
fi
if [ ! -x "$program" ]; then
  echo "No console at $program: build it first (bash scripts/build.sh)" >&2
  exit 2
fi
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "No at-spi-bus-launcher found (at-spi2-core)" >&2; exit 2; }

for n in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 0.5

# Everything below runs inside one private session bus: the AT-SPI bus launcher, the console and
# the reader, so nothing reaches the desktop's own buses.
export DISPLAY=":$n" ORVEL_A11Y_PROGRAM="$program" ORVEL_A11Y_LAUNCHER="$launcher"
# Not exec: the display must be stopped when the reader ends.
dbus-run-session -- /usr/bin/python3 "$root/scripts/a11y_tree.py" "$@"
