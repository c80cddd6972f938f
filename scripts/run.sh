#!/usr/bin/env bash
# Builds the programs and opens Tavrix on a virtual keyboard (tavrix-vkbd, started when none
# answers). Where no display can be reached, says so, shows how to see the window anyway and
# what the command line does instead; a virtual keyboard that this run started for the command
# line is stopped again before the script ends, one that was already running is left as it was.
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
already_running=0
"$B/tavrix-vkbd" dump >/dev/null 2>&1 && already_running=1

echo "Meanwhile the command line reaches the same virtual keyboard:"
status=0
for cmd in "info" "keys --profile 1"; do
  echo "\$ $B/tavrixctl --simulate $cmd"
  "$B/tavrixctl" --simulate $cmd | head -n 12 || status=$?
done
cat <<MORE
\$ $B/tavrixctl --simulate assign "Caps Lock" key:Esc
\$ $B/tavrixctl --simulate backup my.fwc
MORE

if [ "$already_running" = 0 ]; then
  "$B/tavrix-vkbd" quit >/dev/null 2>&1 || true
  echo "run.sh: stopped the virtual keyboard this run started (start $B/tavrix-vkbd serve" \
       "first to keep one running)" >&2
fi
exit "$status"
