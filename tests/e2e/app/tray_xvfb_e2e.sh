#!/usr/bin/env bash
# On a real X display (run under xvfb-run) with trayer as the tray host: tavrix --simulate
# embeds its icon in the tray and maps its window, a right click on the icon shows its menu, and
# tavrix /Kill ends it.
# Usage: xvfb-run -a tray_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
# The tray host goes too, before the shared clean-up.
tray=
stop_all_and_tray() {
  [ -n "$tray" ] && stop "$tray"
  stop_all
}
trap stop_all_and_tray EXIT

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!

trayer --edge top --align right --widthtype request --height 32 --expand true \
  --transparent false >"$work/trayer.log" 2>&1 &
tray=$!
# The tray host owns the system tray selection once it runs.
tray_ready() { xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; }
for _ in $(seq 200); do tray_ready && break; sleep 0.05; done
tray_ready
check "trayer runs as the tray host" $? "$(cat "$work/trayer.log")"
panel=$(xwininfo -root -tree | awk '/"panel"/ {print $1; exit}')
before=$(xwininfo -id "$panel" -tree 2>/dev/null | grep -c '0x')

"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!

mapped=
for _ in $(seq 400); do
  mapped=$(xdotool search --onlyvisible --name '^Tavrix Keyboard Settings$' 2>/dev/null | head -1)
  [ -n "$mapped" ] && break
  sleep 0.05
done
[ -n "$mapped" ]
check "the window is mapped" $? "$(cat "$work/app.log")"

embedded=1
for _ in $(seq 200); do
  after=$(xwininfo -id "$panel" -tree 2>/dev/null | grep -c '0x')
  [ "$after" -gt "$before" ] && { embedded=0; break; }
  sleep 0.05
done
check "the tray icon is embedded in trayer" $embedded "before=$before after=${after:-?}"
grep -q "tray icon 141" "$work/app.log"
check "the tray shows the keyboard icon" $? "$(cat "$work/app.log")"

# A right click on the embedded icon pops the same menu up (Qt shows the icon's menu itself on
# an XEmbed tray).
eval "$(xdotool getwindowgeometry --shell "$panel")"
xdotool mousemove $((X + WIDTH - 12)) $((Y + HEIGHT / 2)) click 3
menu=1
for _ in $(seq 100); do grep -q "tray menu shown" "$work/app.log" && { menu=0; break; }; sleep 0.05; done
check "a right click on the icon shows the tray menu" $menu "$(cat "$work/app.log")"
xdotool key Escape

if [ -n "$mapped" ] && [ -n "${TAVRIX_SHOT:-}" ]; then
  import -window root "$TAVRIX_SHOT" 2>/dev/null
fi

timeout 30 "$bin/tavrix" /Kill >"$work/kill.log" 2>&1
rc=$?
[ "$rc" = 0 ]
check "tavrix /Kill exits 0" $? "rc=$rc $(cat "$work/kill.log")"
ended=1
for _ in $(seq 200); do
  kill -0 "$app" 2>/dev/null || { wait "$app"; ended=$?; break; }
  sleep 0.05
done
app=
check "the running copy ended with 0" $ended "$(cat "$work/app.log")"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
