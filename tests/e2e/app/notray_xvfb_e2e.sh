#!/usr/bin/env bash
# On a real X display (run under xvfb-run) with no tray host at all, as on GNOME without its
# extension: "/Start" still puts the window on screen (minimised), a start without the keyboard
# shows the window and says so once, a keyboard plugged in later opens the window, and a tray
# host that goes away gives back the window hidden in it.
# Usage: xvfb-run -a notray_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
# No session bus either: nothing could offer a StatusNotifier watcher. An address that cannot
# be reached, not none: without one the D-Bus library forks to start a bus, and under the
# sanitizers that child can spin for ever on a lock it inherited (docs/ARCHITECTURE.md).
export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus
tray=
stop_all_and_tray() {
  [ -n "$tray" ] && stop "$tray"
  stop_all
}
trap stop_all_and_tray EXIT

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 200); do vkbd log >/dev/null 2>&1 && break; sleep 0.05; done

visible() { xdotool search --onlyvisible --name '^Tavrix Keyboard Settings$' 2>/dev/null | head -1; }
wait_log() { # LOG PATTERN [COUNT]
  for _ in $(seq 300); do
    [ "$(grep -c -- "$2" "$1")" -ge "${3:-1}" ] && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(grep -c -- "$2" "$1")" -ge "${3:-1}" ]
}
end_app() {
  timeout 30 "$bin/tavrix" /Kill >/dev/null 2>&1
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  wait "$app" 2>/dev/null
  app=
}

# ---- "/Start" with the keyboard: a minimised window with a taskbar entry within 5 s
log=$work/start.log
"$bin/tavrix" --simulate /Start >"$log" 2>&1 &
app=$!
mapped=
for _ in $(seq 100); do mapped=$(visible); [ -n "$mapped" ] && break; sleep 0.05; done
[ -n "$mapped" ] && grep -q "no tray host" "$log"
check "/Start without a tray host puts the window on screen within 5 s" $? "$(cat "$log")"
xprop -id "${mapped:-0}" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
  ! xprop -id "${mapped:-0}" _NET_WM_STATE 2>/dev/null | grep -q SKIP_TASKBAR
check "it has a taskbar entry" $? "$(xprop -id "${mapped:-0}" 2>&1 | grep -i 'type\|state')"
! grep -q "said so in the window" "$log"
check "with the keyboard there, nothing is said about it" $? "$(cat "$log")"

# ---- unplug, then plug with the window put away: the plug opens it
vkbd unplug >/dev/null
wait_log "$log" "tray icon 128" 2 && wait_log "$log" "keyboard gone"
check "unplugging is seen" $? "$(cat "$log")"
opened_before=$(grep -c "window opened" "$log")
vkbd plug >/dev/null
# Minimised, the window stays mapped under a display without a window manager; the program's
# own line tells that it was brought back to normal.
wait_log "$log" "keyboard plugged without a tray host: open" &&
  wait_log "$log" "window opened" $((opened_before + 1))
check "a plug opens the window when there is no tray host" $? "$(cat "$log")"
end_app

# ---- no keyboard at the start: the window shows and says so once
vkbd unplug >/dev/null
log=$work/nokeyboard.log
"$bin/tavrix" --simulate >"$log" 2>&1 &
app=$!
mapped=
for _ in $(seq 100); do mapped=$(visible); [ -n "$mapped" ] && break; sleep 0.05; done
[ -n "$mapped" ] && wait_log "$log" "said so in the window"
check "no tray host and no keyboard: the window shows and says so" $? "$(cat "$log")"
[ "$(grep -c "said so in the window" "$log")" = 1 ]
check "it is said once" $? "$(cat "$log")"
vkbd plug >/dev/null
wait_log "$log" "keyboard plugged without a tray host: open" && wait_log "$log" "window opened"
check "the later plug opens the window" $? "$(cat "$log")"
end_app

# ---- a tray host that goes away while the window is hidden in it: the window comes back
tray_ready() { xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; }
trayer --edge top --align right --widthtype request --height 32 --expand true \
  --transparent false >"$work/trayer.log" 2>&1 &
tray=$!
for _ in $(seq 200); do tray_ready && break; sleep 0.05; done
log=$work/hostgone.log
"$bin/tavrix" --simulate /Start >"$log" 2>&1 &
app=$!
wait_log "$log" "tray host: XEmbed" && wait_log "$log" "tray icon 141" && [ -z "$(visible)" ]
check "with trayer the window hides in the tray" $? "$(cat "$log")"
kill "$tray"; wait "$tray" 2>/dev/null
tray=
wait_log "$log" "tray host gone" && wait_log "$log" "window shown"
check "the host going away brings the window back" $? "$(cat "$log")"
end_app

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
