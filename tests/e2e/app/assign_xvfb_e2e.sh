#!/usr/bin/env bash
# On a real X display (run under xvfb-run with a screen of at least 1600x1000) with real X input
# from xdotool: a person clicks a key of the main window, assigns it in the assignment dialog,
# presses OK and then the window's Apply, and the virtual keyboard holds the assignment.
# A becomes B (the key pressed on the single-key page), B becomes Left Win (through the
# keyboard grab), G1 plays a macro recorded with its measured delays, Esc sends the first media
# function, F1 the left mouse button, F3 the middle one chosen from the list and F2 the
# keyboard's first function. Media keys pressed while the dialog waits for a key reach a stand-in
# for the desktop's bindings (DESKTOP_KEYS) and leave the dialog's field alone.
# Usage: xvfb-run -a -s "-screen 0 1600x1000x24" assign_xvfb_e2e.sh BIN_FOLDER DESKTOP_KEYS
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd, tavrixctl and libUsbRelay.so}" && pwd)
desktop_keys=${2:?the tavrix-test-desktop-keys program}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
. "$here/../xdo_common.sh"

apply_main() { # clicks the window's Apply and waits for the send to finish
  local before
  before=$(grep -c "apply finished" "$work/app.log")
  click "$main" Main.ini CONTROL2_APPLY
  for _ in $(seq 400); do
    [ "$(grep -c "apply finished" "$work/app.log")" -gt "$before" ] && return 0
    sleep 0.05
  done
  return 1
}
key_row() { # NAME: the line of `tavrixctl keys` for that key
  ctl keys
  printf '%s\n' "$out" | awk -v k="$1" '{ n = $0; sub(/  +.*/, "", n); if (n == k) { print; exit } }'
}
dialog_name="Key assignment"
keyboard_held() { "$desktop_keys" --keyboard-held; }
wait_press() { # NAME COUNT: waits up to 10 s until the desktop has seen COUNT presses of NAME
  for _ in $(seq 200); do
    [ "$(grep -c -x "press $1" "$work/desktop.log")" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}
popup_item() { # INDEX COUNT: a click on item INDEX of the open drop-down list of COUNT items
  local popup
  # The list is the program's one visible window besides the main window and the dialog.
  for _ in $(seq 100); do
    popup=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -v -x -e "$main" -e "$dialog" | head -1)
    [ -n "$popup" ] && break
    sleep 0.05
  done
  [ -n "$popup" ] || return 1
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $1 + 1) / (2 * $2))) click 1
  sleep 0.3
}

# An on-screen keyboard that cannot start, whatever this machine has installed: the dialog then
# shows its message.
mkdir -p "$XDG_CONFIG_HOME/Tavrix_Corvane"
printf '[PROFILES]\nOnScreenKeyboard=%s\n' "$work/no-such-osk" >"$XDG_CONFIG_HOME/Tavrix_Corvane/Tavrix.conf"

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
main=$(wait_window "Tavrix Keyboard Settings")
[ -n "$main" ]
check "the main window is mapped" $? "$(cat "$work/app.log")"
[ -n "$main" ] || exit 1
# The keys show the profile once the keyboard has been read.
for _ in $(seq 400); do grep -q "profiles reloaded" "$work/app.log" && break; sleep 0.05; done

# ---- A becomes B
click "$main" Main.ini KEY_01E
dialog=$(wait_window "$dialog_name")
[ -n "$dialog" ]
check "clicking A opens the assignment dialog" $? "$(cat "$work/app.log")"
xdotool key b
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
check "OK closes the dialog" $? ""
apply_main
check "the window's Apply finishes" $? "$(cat "$work/app.log")"
row=$(key_row A)
[[ "$row" == *"key:B"* ]]
check "the keyboard maps A to B" $? "$row"

# ---- B becomes Left Win, pressed with the pointer off every window: only the dialog's keyboard
# grab brings the key to it.
click "$main" Main.ini KEY_030
dialog=$(wait_window "$dialog_name")
xdotool mousemove 1599 999
sleep 0.3
xdotool key super
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row B)
[[ "$row" == *"key:Left Win"* ]]
check "the grab takes the Win key: the keyboard maps B to Left Win" $? "$row"

# ---- Media keys pressed while the dialog waits for a key go on to the desktop, which binds
# them as desktops do (a passive grab on the root window); the field keeps the key before them
# and the dialog's grab comes back.
"$desktop_keys" XF86AudioMute XF86AudioRaiseVolume >"$work/desktop.log" 2>&1 &
desktop=$!
for _ in $(seq 200); do grep -q -x ready "$work/desktop.log" && break; sleep 0.05; done
click "$main" Main.ini KEY_020
dialog=$(wait_window "$dialog_name")
xdotool mousemove 1599 999
sleep 0.3
[ "$(keyboard_held)" = held ]
check "the single-key page holds the keyboard grab" $? "$(keyboard_held)"
xdotool key c
sleep 0.3
xdotool key XF86AudioRaiseVolume
wait_press XF86AudioRaiseVolume 1
check "a volume key pressed in the dialog reaches the desktop" $? "$(cat "$work/desktop.log")"
xdotool key XF86AudioMute
wait_press XF86AudioMute 1
check "the mute key pressed in the dialog reaches the desktop" $? "$(cat "$work/desktop.log")"
[ "$(keyboard_held)" = held ]
check "the grab is held again after the media keys" $? "$(keyboard_held)"
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row D)
[[ "$row" == *"key:C"* ]]
check "the media keys left the captured C in the field" $? "$row"
[ "$(keyboard_held)" = free ]
check "no grab remains once the dialog is closed" $? "$(keyboard_held)"
# A key pressed after a media key is the dialog's again.
click "$main" Main.ini KEY_012
dialog=$(wait_window "$dialog_name")
xdotool mousemove 1599 999
sleep 0.3
xdotool key XF86AudioMute
wait_press XF86AudioMute 2
check "the mute key reaches the desktop again" $? "$(cat "$work/desktop.log")"
xdotool key x
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row E)
[[ "$row" == *"key:X"* ]]
check "the key after a media key is captured: the keyboard maps E to X" $? "$row"
presses=$(grep -c '^press' "$work/desktop.log")
[ "$presses" = 3 ]
check "each media key reached the desktop exactly once" $? "$(cat "$work/desktop.log")"
stop "$desktop"

# ---- A message over the single-key page gets the keyboard: the Enter that closes it is not
# captured, and the grab comes back afterwards.
click "$main" Main.ini KEY_014
dialog=$(wait_window "$dialog_name")
xdotool key v
sleep 0.3
click "$dialog" Composite.ini CONTROL_OSK
sleep 0.5
[ "$(keyboard_held)" = free ]
check "the grab steps aside while the dialog's message is shown" $? "$(keyboard_held)"
xdotool key Return
sleep 0.5
[ "$(keyboard_held)" = held ]
check "Enter closes the message and the grab comes back" $? "$(keyboard_held)"
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row T)
[[ "$row" == *"key:V"* ]]
check "the Enter that closed the message was not captured: the keyboard maps T to V" $? "$row"

# ---- G1 plays a two-key macro recorded with its measured delays
click "$main" Main.ini FUNC_G1
dialog=$(wait_window "$dialog_name")
[ -n "$dialog" ]
check "clicking G1 opens the assignment dialog" $? ""
click "$dialog" Composite.ini CONTROL_MACRO
click "$dialog" Composite.ini FUNC_MACRO_ADD
click "$dialog" Composite.ini FUNC_MACRO_RECORD_DELAY
click "$dialog" Composite.ini FUNC_MACRO_RECORD
xdotool windowfocus "$dialog" 2>/dev/null
xdotool keydown x; sleep 0.3; xdotool keyup x; sleep 0.4
xdotool keydown y; sleep 0.2; xdotool keyup y; sleep 0.3
click "$dialog" Composite.ini FUNC_MACRO_RECORD
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
check "the window's Apply finishes after the macro" $? ""
row=$(key_row G1)
[[ "$row" == *"macro"* ]]
check "G1 plays a macro on the keyboard" $? "$row"
ctl --json macros
actions=$(printf '%s' "$out" | python3 -c '
import json, sys
macro = json.load(sys.stdin)["macros"][0]
print(" ".join("%s:%s:%d" % (a["key"], a["action"], a["delayMs"]) for a in macro["actions"]))' 2>&1)
echo "     recorded: $actions"
[ "$(wc -w <<<"$actions")" = 4 ] && [[ "$actions" == X:* ]] && [[ "$actions" == *" Y:"* ]]
check "the macro holds x and y pressed and released" $? "$actions"
# Without measured delays every step but the last waits 50 ms; a measured one shows.
delays=$(tr ' ' '\n' <<<"$actions" | awk -F: '{print $3}' | head -3 | tr '\n' ' ')
[[ "$delays" != "50 50 50 " ]] && [[ "$delays" =~ [1-9] ]]
check "the recorded delays are the measured ones" $? "$delays"

# ---- Esc sends a media function
click "$main" Main.ini KEY_001
dialog=$(wait_window "$dialog_name")
[ -n "$dialog" ]
check "clicking Esc opens the assignment dialog" $? ""
click "$dialog" Composite.ini CONTROL_MEDIA
click "$dialog" Composite.ini FUNC_MEDIA_SELECT 40 10
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row Esc)
[[ "$row" == *"media"* ]]
check "the keyboard gives Esc a media function" $? "$row"

# ---- F1 becomes a mouse button: the mouse radio starts on the list's first item, the left one
click "$main" Main.ini KEY_03B
dialog=$(wait_window "$dialog_name")
click "$dialog" Composite.ini FUNC_KEY_RADIO_MOU
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
check "OK closes the dialog on the mouse radio" $? ""
apply_main
row=$(key_row F1)
[[ "$row" == *"mouse:left"* ]]
check "the keyboard gives F1 the left mouse button" $? "$row"

# ---- F3 becomes the middle mouse button, picked from the list with the pointer
click "$main" Main.ini KEY_03D
dialog=$(wait_window "$dialog_name")
click "$dialog" Composite.ini FUNC_KEY_RADIO_MOU
# The list sits under the mouse radio: left, right, middle, roll up, roll down.
window_at "$dialog"
xdotool mousemove $((wx + 210 + 196)) $((wy + 244 + 14)) click 1
sleep 0.3
popup_item 2 5
check "the mouse list opens and takes a click" $? ""
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row F3)
[[ "$row" == *"mouse:middle"* ]]
check "the keyboard gives F3 the middle mouse button" $? "$row"

# ---- F2 becomes the keyboard's first function
click "$main" Main.ini KEY_03C
dialog=$(wait_window "$dialog_name")
click "$dialog" Composite.ini CONTROL_FUNCTION
click "$dialog" Composite.ini FUNC_FUNCTION_SELECT 40 10
click "$dialog" Composite.ini CONTROL_OK
wait_gone "$dialog_name"
apply_main
row=$(key_row F2)
[[ "$row" == *"function"* ]]
check "the keyboard gives F2 one of its functions" $? "$row"

if [ -n "${TAVRIX_SHOT:-}" ]; then import -window root "$TAVRIX_SHOT" 2>/dev/null; fi

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
