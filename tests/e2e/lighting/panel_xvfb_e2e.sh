#!/usr/bin/env bash
# The lighting panel on a real X display (run under xvfb-run): tavrix --simulate with the
# virtual keyboard; xdotool switches the panel on, chooses a mode in the list, drags the
# brightness to its low end and clicks the third report-rate button. After each step
# `tavrix-vkbd dump` shows the change in the keyboard's lighting memory.
# Usage: xvfb-run -a panel_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
chmod 700 "$work"

wait_for() { # COMMAND...: polls up to 20 s
  for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done
  return 1
}
# Byte N of the lighting memory as two hex digits.
lighting_byte() { area lighting | cut -c$((2 * $1 + 1))-$((2 * $1 + 2)); }
byte_is() { [ "$(lighting_byte "$1")" = "$2" ]; }
# The centre of a control of the main window, from the layout file beside the program.
centre() { # KEY: sets cx, cy in screen coordinates
  local r
  r=$(sed -n "s/^$1=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$bin/Skins/Main.ini")
  set -- $r
  cx=$((wx + $1 + $3 / 2))
  cy=$((wy + $2 + $4 / 2))
}
click_at() { xdotool mousemove "$1" "$2" click 1; }

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
wait_for test -S "$TAVRIX_VKBD_SOCKET"

"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!

window=
find_window() {
  window=$(xdotool search --onlyvisible --name '^Tavrix Keyboard Settings$' 2>/dev/null | head -1)
  [ -n "$window" ]
}
wait_for find_window
check "the window is mapped" $? "$(cat "$work/app.log")"
wait_for grep -q "lighting read 1" "$work/app.log"
check "the lighting is read after the keyboard is found" $? "$(cat "$work/app.log")"
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^X=/wx=/; s/^Y=/wy=/')"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

[ "$(lighting_byte 0)" = 01 ] && [ "$(lighting_byte 15)" = 03 ]
check "the keyboard starts in mode 1 at the last report rate" $? "$(area lighting)"

centre CONTROL_DengStaPic
click_at "$cx" "$cy"
wait_for grep -q "DengCheck=1" "$XDG_DATA_HOME/ZM402LX/wskb.ini"
check "the switch turns the panel on and is stored" $? \
  "$(cat "$XDG_DATA_HOME/ZM402LX/wskb.ini" 2>&1)"

# The list opens on a click; End and Return choose its last entry, the user mode 20.
centre CONTROL_XGcombox
click_at "$cx" "$cy"
sleep 0.5
xdotool key End Return
wait_for byte_is 0 14
check "choosing the last mode in the list writes mode 20" $? "$(area lighting)"

# A press at the slider's left end sets position 0: brightness 0.
centre CONTROL_LightSlider
xdotool mousemove $((wx + 137)) "$cy" mousedown 1 mouseup 1
wait_for byte_is 1 00
check "the brightness slider's left end writes 0" $? "$(area lighting)"

centre FUNC_REPORT3
click_at "$cx" "$cy"
wait_for byte_is 15 02
check "report-rate button 3 writes index 2" $? "$(area lighting)"
[ "$(lighting_byte 2)" = 02 ] && [ "$(lighting_byte 42)" = 02 ] && [ "$(lighting_byte 57)" = 03 ]
check "nothing else changed: the speed, and profile 2's record" $? "$(area lighting)"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
