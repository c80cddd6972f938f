#!/usr/bin/env bash
# On a real X display (run under xvfb-run) with XFCE's panel as a StatusNotifier host, on a
# session bus of its own: the item exports its menu (read from the host's side over
# com.canonical.dbusmenu), a primary click (Activate) maps the window, the profile rows of the
# exported menu switch the keyboard's profile, and Exit ends the program with 0.
# Usage: xvfb-run -a sni_xvfb_e2e.sh BIN_FOLDER
set -u
if [ -z "${TAVRIX_SNI_BUS:-}" ]; then
  # A session bus of its own, so the panel's watcher and the item meet nobody else's.
  TAVRIX_SNI_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
host() { /usr/bin/python3 "$here/sni_host.py" "$@"; }
panel=
stop_all_and_panel() {
  [ -n "$panel" ] && stop "$panel"
  stop_all
}
trap stop_all_and_panel EXIT

# The panel and its settings daemon (started by the bus) read their configuration from here: one
# panel along the top with the notification area plugin and nothing else.
export XDG_CACHE_HOME=$work/cache
channel_dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
mkdir -p "$channel_dir"
cat >"$channel_dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
dbus-update-activation-environment XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!

# Under bare Xvfb there is no window manager to wait for.
xfce4-panel --disable-wm-check >"$work/panel.log" 2>&1 &
panel=$!
watcher_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
    grep -q 'boolean true'
}
for _ in $(seq 300); do watcher_up && break; sleep 0.05; done
watcher_up
check "the panel's notification area is a StatusNotifier host" $? "$(cat "$work/panel.log")"

# "/Start": the window stays hidden until the host asks for it.
"$bin/tavrix" --simulate /Start >"$work/app.log" 2>&1 &
app=$!
wait_log() { # PATTERN [COUNT]
  for _ in $(seq 300); do
    [ "$(grep -c -- "$1" "$work/app.log")" -ge "${2:-1}" ] && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(grep -c -- "$1" "$work/app.log")" -ge "${2:-1}" ]
}
wait_log "tray host: StatusNotifier" && wait_log "tray icon 141"
check "tavrix finds the StatusNotifier host and the keyboard" $? "$(cat "$work/app.log")"
host wait >"$work/item" 2>&1
check "the item is registered with the host" $? "$(cat "$work/item")"

# ---- the menu, as the host reads it
layout=$(host layout 2>&1)
labels=$(cut -f2 <<<"$layout" | grep -v '^$' | paste -sd '|')
[ "$labels" = "Open|Profile 1|Profile 2|Profile 3|Start with the desktop|About|Exit" ]
check "the exported menu lists Open, the three profiles, About and Exit" $? "$layout"
grep -P '^\d+\tProfile 1\tradio,checked$' <<<"$layout" >/dev/null &&
  [ "$(grep -c $'\tradio' <<<"$layout")" = 3 ]
check "the profiles are a radio group with the active one checked" $? "$layout"

# ---- a primary click opens the window
visible() { xdotool search --onlyvisible --name '^Tavrix Keyboard Settings$' 2>/dev/null | head -1; }
[ -z "$(visible)" ]
check "the window is hidden after /Start" $? "$(visible)"
host activate
mapped=
for _ in $(seq 200); do mapped=$(visible); [ -n "$mapped" ] && break; sleep 0.05; done
[ -n "$mapped" ]
check "Activate from the host maps the window" $? "$(cat "$work/app.log")"
if [ -n "${TAVRIX_SHOT:-}" ]; then import -window root "$TAVRIX_SHOT" 2>/dev/null; fi

# ---- profile 2 from the exported menu: command 4 (the information block written back) with
# the block's byte 10, the active profile, = 1; the block starts at the frame's byte 8
vkbd log --clear >/dev/null
host click "Profile 2"
switched=1
for _ in $(seq 200); do
  while read -r f; do
    [ "$((16#${f:6:2}))" = 4 ] && [ "$((16#${f:36:2}))" = 1 ] && switched=0
  done < <(vkbd log)
  [ "$switched" = 0 ] && break
  sleep 0.05
done
check "choosing profile 2 in the exported menu switches the keyboard" $switched "$(vkbd log)"
checked=
for _ in $(seq 100); do
  checked=$(host layout 2>&1 | grep $'\tradio,checked' | cut -f2)
  [ "$checked" = "Profile 2" ] && break
  sleep 0.05
done
[ "$checked" = "Profile 2" ]
check "the check follows the keyboard to profile 2" $? "checked=$checked"

# ---- Exit from the exported menu ends the program with 0
host click "Exit"
ended=124
for _ in $(seq 200); do
  kill -0 "$app" 2>/dev/null || { wait "$app"; ended=$?; break; }
  sleep 0.05
done
app=
[ "$ended" = 0 ]
check "Exit from the exported menu ends tavrix with 0" $? "rc=$ended $(tail -5 "$work/app.log")"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
