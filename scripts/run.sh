#!/usr/bin/env bash
# Builds the programs and opens Tavrix on a virtual keyboard (tavrix-vkbd, started when none
# answers). Where no display can be reached, says so, shows how to see the window anyway and
# what the command line does instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
B=build/release/bin

display_reachable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" = "$socket" ] && socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if display_reachable; then
  exec "$B/tavrix" --simulate "$@"
fi

echo "No display is reachable here (DISPLAY and WAYLAND_DISPLAY name none); to see the window anyway run 'xvfb-run -a $B/tavrix --simulate', or take a screenshot with: xvfb-run -a sh -c '$B/tavrix --simulate & sleep 3; import -window root tavrix.png; $B/tavrix /Kill'"
echo
echo "Meanwhile the command line reaches the same virtual keyboard:"
for cmd in "info" "keys --profile 1"; do
  echo "\$ $B/tavrixctl --simulate $cmd"
  "$B/tavrixctl" --simulate $cmd | head -n 12
done
cat <<MORE
\$ $B/tavrixctl --simulate assign "Caps Lock" key:Esc
\$ $B/tavrixctl --simulate backup my.fwc
\$ $B/tavrix-vkbd quit        # stops the virtual keyboard
MORE
