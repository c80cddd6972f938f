#!/usr/bin/env bash
# Per-key colours on a real X display (run under xvfb-run): tavrix --simulate with the virtual
# keyboard; xdotool switches the lighting panel on, chooses the user mode 20, picks the paint
# tool and clicks keys. `tavrix-vkbd dump` shows each painted key in the key-colour memory and
# the user-mode file keeps it; a click on a G key paints nothing.
# Usage: xvfb-run -a usercolour_xvfb_e2e.sh BIN_FOLDER [SCREENSHOT.png]
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
shot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
chmod 700 "$work"

wait_for() { # COMMAND...: polls up to 20 s
  for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done
  return 1
}
lighting_byte() { area lighting | cut -c$((2 * $1 + 1))-$((2 * $1 + 2)); }
byte_is() { [ "$(lighting_byte "$1")" = "$2" ]; }
# Slot S of profile 0 in the key-colour memory as six hex digits.
slot_colour() { area keyColours | cut -c$((6 * $1 + 1))-$((6 * $1 + 6)); }
slot_is() { [ "$(slot_colour "$1")" = "$2" ]; }
centre() { # KEY: sets cx, cy in screen coordinates
  local r
  r=$(sed -n "s/^$1=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$bin/Skins/Main.ini")
  set -- $r
  cx=$((wx + $1 + $3 / 2))
  cy=$((wy + $2 + $4 / 2))
}
click_on() { centre "$1"; xdotool mousemove "$cx" "$cy" click 1; }
# The paint colour of the current user mode of profile 0, as six hex digits.
paint_colour() {
  local file=$XDG_DATA_HOME/ZM402LX/UserDengColor_0.userd mode
  mode=$(sed -n 's/^mode=//p' "$file")
  IFS=, read -r r g b < <(sed -n "/^\[Mode$mode\]/,/^\[/p" "$file" | sed -n 's/^color=//p')
  printf '%02X%02X%02X' "$r" "$g" "$b"
}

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
for p in 0 1 2; do
  cmp -s "$bin/Skins/UserDengColor_3.userd" "$XDG_DATA_HOME/ZM402LX/UserDengColor_$p.userd"
  check "the first start copies the template for profile $p" $? "$(ls "$XDG_DATA_HOME/ZM402LX")"
done
wait_for grep -q "lighting read 1" "$work/app.log"
check "the lighting is read after the keyboard is found" $? "$(cat "$work/app.log")"
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^X=/wx=/; s/^Y=/wy=/')"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# The attach uploads the current user mode's key colours, and a second read at start-up may
# upload them again: sample Esc only once the key-colour memory has stopped changing.
key_colours_settled() {
  local before
  before=$(area keyColours)
  sleep 1
  [ "$(area keyColours)" = "$before" ]
}
wait_for key_colours_settled

# Panel off: a click on Esc opens the assignment dialog or does nothing, but never paints.
esc_before=$(slot_colour 0)
click_on CONTROL_DengStaPic
wait_for grep -q "DengCheck=1" "$XDG_DATA_HOME/ZM402LX/wskb.ini"
check "the switch turns the panel on" $? "$(cat "$XDG_DATA_HOME/ZM402LX/wskb.ini" 2>&1)"

# In mode 1 a click on a key sends nothing.
click_on KEY_001
sleep 1
[ "$(slot_colour 0)" = "$esc_before" ]
check "a click on Esc in mode 1 paints nothing" $? "$(slot_colour 0)"

# The list opens on a click; End and Return choose its last entry, the user mode 20.
click_on CONTROL_XGcombox
sleep 0.5
xdotool key End Return
wait_for byte_is 0 14
check "choosing the last mode in the list writes mode 20" $? "$(area lighting)"

click_on CONTROL_USERgjStaPic1
paint=$(paint_colour)
click_on KEY_FN
wait_for slot_is 110 "$paint"
check "Fn takes the paint colour in the keyboard" $? "slot 110 = $(slot_colour 110), paint $paint"
click_on KEY_001
wait_for slot_is 0 "$paint"
check "Esc takes the paint colour in the keyboard" $? "slot 0 = $(slot_colour 0), paint $paint"
mode=$(sed -n 's/^mode=//p' "$XDG_DATA_HOME/ZM402LX/UserDengColor_0.userd")
sed -n "/^\[Mode$mode\]/,/^\[/p" "$XDG_DATA_HOME/ZM402LX/UserDengColor_0.userd" |
  grep -q "^110=$((16#${paint:0:2})),$((16#${paint:2:2})),$((16#${paint:4:2})),0$"
check "the user-mode file keeps Fn's colour" $? "mode=$mode"

if [ -n "$shot" ]; then
  # Away from the keys, so no tooltip covers them.
  xdotool mousemove "$wx" "$((wy + 760))"
  sleep 1
  import -window "$window" "$shot" 2>/dev/null
  check "screenshot written" $? "$shot"
fi

g_before=$(slot_colour 125)
click_on FUNC_G3
sleep 1
xdotool key Escape
[ "$(slot_colour 125)" = "$g_before" ]
check "a click on G3 paints nothing" $? "slot 125 = $(slot_colour 125)"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
