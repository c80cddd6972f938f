#!/usr/bin/env bash
# Builds the programs and opens Tavrix on a virtual keyboard (tavrix-vkbd, started when none
# answers). Where no display can be reached, says so, shows how to see the window anyway and
# what the command line does instead.
#
# A tavrix-vkbd started here is stopped again when the script ends (the window closed, or the
# command-line tour done), so nothing keeps running behind the user's back; one that was
# already running is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
# Absolute, so the commands printed below work from any folder.
bin=$PWD/build/release/bin

display_reachable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" = "$socket" ] && socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

already_running=0
"$bin/tavrix-vkbd" dump >/dev/null 2>&1 && already_running=1

stop_started_keyboard() {
  [ "$already_running" = 0 ] || return 0
  "$bin/tavrix-vkbd" quit >/dev/null 2>&1 || return 0
  echo "run.sh: stopped the virtual keyboard this run started (start $bin/tavrix-vkbd serve" \
       "first to keep one running)" >&2
}
trap stop_started_keyboard EXIT

if display_reachable; then
  "$bin/tavrix" --simulate "$@"
  exit
fi

# The screenshot goes outside the checkout, and the command stops the virtual keyboard that
# its own --simulate started (one already running before it is left alone).
shot=${TMPDIR:-/tmp}/tavrix.png
echo "No display is reachable here (DISPLAY and WAYLAND_DISPLAY name none); to see the window anyway run 'xvfb-run -a $bin/tavrix --simulate', or take a screenshot (written to $shot) with: xvfb-run -a sh -c 'k=0; $bin/tavrix-vkbd dump >/dev/null 2>&1 && k=1; $bin/tavrix --simulate & sleep 3; import -window root $shot; $bin/tavrix /Kill; wait; [ \$k = 1 ] || $bin/tavrix-vkbd quit'"
echo "Meanwhile the command line reaches the same virtual keyboard:"

status=0
echo "\$ $bin/tavrixctl --simulate info"
"$bin/tavrixctl" --simulate info || status=$?
cat <<MORE
More to try: $bin/tavrixctl --simulate keys | assign "Caps Lock" key:Esc | profile 2 | lighting show
MORE
exit "$status"
