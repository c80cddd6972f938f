#!/usr/bin/env bash
# Under Weston's headless back-end (a Wayland session without XWayland): tavrix takes Qt's
# Wayland plugin, its window opens (no tray host there: it opens by itself with the keyboard),
# and tavrix /Kill ends it with 0. With an X display as well (XWayland in a Wayland session),
# the program chooses X11. Skipped (77) when Weston or Qt's Wayland plugin is missing.
# Usage: xvfb-run -a wayland_weston_e2e.sh BIN_FOLDER QT_PLUGIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
plugins=${2:?Qt plugin folder}
here=$(cd "$(dirname "$0")" && pwd)
command -v weston >/dev/null && ls "$plugins"/platforms/libqwayland*.so >/dev/null 2>&1 ||
  { echo "weston or Qt's Wayland plugin is not installed: skipped"; exit 77; }
. "$here/../e2e_common.sh"
export QT_LOGGING_RULES="tavrix.app.info=true" XDG_CONFIG_HOME=$work/config
# LeakSanitizer reports memory kept inside libwayland-client, not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
unset QT_QPA_PLATFORM
# Unreachable rather than unset, for the reason notray_xvfb_e2e.sh gives.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus
x_display=${DISPLAY:-}
weston=
app=
stop() { kill "$1" 2>/dev/null && wait "$1" 2>/dev/null; }
stop_all() {
  [ -n "$app" ] && stop "$app"
  [ -n "$weston" ] && stop "$weston"
  cleanup
}
trap stop_all EXIT

weston --backend=headless-backend.so --socket=tavrix-weston --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston=$!
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/tavrix-weston" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/tavrix-weston" ]
check "weston runs headless" $? "$(cat "$work/weston.log")"

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 200); do vkbd log >/dev/null 2>&1 && break; sleep 0.05; done

wait_log() { # LOG PATTERN
  for _ in $(seq 300); do
    grep -q -- "$2" "$1" && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  grep -q -- "$2" "$1"
}

# ---- Wayland only: Qt's Wayland plugin, the window opens, /Kill ends it
log=$work/wayland.log
env -u DISPLAY WAYLAND_DISPLAY=tavrix-weston "$bin/tavrix" --simulate >"$log" 2>&1 &
app=$!
wait_log "$log" "platform \"wayland\""
check "a Wayland session without XWayland gets the Wayland plugin" $? "$(cat "$log")"
wait_log "$log" "window shown"
check "the window opens under Weston" $? "$(cat "$log")"
env -u DISPLAY WAYLAND_DISPLAY=tavrix-weston timeout 30 "$bin/tavrix" /Kill >"$work/kill.log" 2>&1
rc=$?
ended=124
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || { wait "$app"; ended=$?; break; }; sleep 0.05; done
app=
[ "$rc" = 0 ] && [ "$ended" = 0 ]
check "tavrix /Kill ends it, both exit 0" $? "rc=$rc ended=$ended $(cat "$work/kill.log")"

# ---- XWayland as well (an X display beside the Wayland one): X11 is chosen
if [ -n "$x_display" ]; then
  log=$work/xwayland.log
  DISPLAY=$x_display WAYLAND_DISPLAY=tavrix-weston "$bin/tavrix" --simulate /Start >"$log" 2>&1 &
  app=$!
  wait_log "$log" "platform \"xcb\""
  check "with an X display beside Wayland the program runs on X11" $? "$(cat "$log")"
  DISPLAY=$x_display timeout 30 "$bin/tavrix" /Kill >/dev/null 2>&1
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  wait "$app" 2>/dev/null
  app=
fi

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
