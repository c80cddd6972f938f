#!/usr/bin/env bash
# Builds the programs and opens Tavrix on a virtual keyboard (tavrix-vkbd, started when none
# answers). Where no display can be reached, says so, shows how to see the window anyway and
# what the command line does instead.
#
# Without a display, a tavrix-vkbd started here is stopped again before the script ends, so
# nothing keeps running behind the user's back; one that was already running is left as it
# was. With a display the virtual keyboard stays: the window is using it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin

display_reachable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" = "$socket" ] && socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if display_reachable; then
  exec "$bin/tavrix" --simulate "$@"
fi

echo "No display is reachable here (DISPLAY and WAYLAND_DISPLAY name none); to see the window anyway run 'xvfb-run -a $bin/tavrix --simulate', or take a screenshot with: xvfb-run -a sh -c '$bin/tavrix --simulate & sleep 3; import -window root tavrix.png; $bin/tavrix /Kill'"
echo "Meanwhile the command line reaches the same virtual keyboard:"

already_running=0
"$bin/tavrix-vkbd" dump >/dev/null 2>&1 && already_running=1

status=0
echo "\$ $bin/tavrixctl --simulate info"
"$bin/tavrixctl" --simulate info || status=$?
cat <<MORE
More to try: $bin/tavrixctl --simulate keys | assign "Caps Lock" key:Esc | profile 2 | lighting show
MORE

if [ "$already_running" = 0 ]; then
  "$bin/tavrix-vkbd" quit >/dev/null 2>&1 || true
  echo "run.sh: stopped the virtual keyboard this run started (start $bin/tavrix-vkbd serve" \
       "first to keep one running)" >&2
fi
exit "$status"
