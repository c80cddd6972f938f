#!/usr/bin/env bash
# On a real X display (run under xvfb-run), driven with real pointer and key input: the profile
# manager switches the keyboard's active profile, "tavrix /Update" opens the update dialog of
# the running copy (or starts a copy that opens it), and a test updater chosen with Open runs
# after the boot frame, which it finds in the keyboard's frame log. A skin without the update
# dialog's pictures ends the program with a message and a non-zero exit; so does one without a
# picture of the assignment dialog, with exit 6, at the first key click.
# Usage: xvfb-run -a dialogs_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"

window() { # NAME-REGEX: the id of the visible window, waiting for it (bounded); empty if none
  local id=
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
gone() { # WINDOW-ID: waits (bounded) until the window is no longer mapped
  for _ in $(seq 400); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  return 1
}
rect() { # LAYOUT-FILE KEY: "x y w h" of the control
  sed -n "s/^$2=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$bin/Skins/$1"
}
click_control() { # WINDOW-ID LAYOUT-FILE KEY: a real click in the middle of the control
  local x y w h wx wy
  read -r x y w h <<<"$(rect "$2" "$3")"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  wx=$X wy=$Y
  xdotool mousemove $((wx + x + w / 2)) $((wy + y + h / 2)) click 1
}
wait_file() { # FILE: waits (bounded) until it exists
  for _ in $(seq 400); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}
wait_exit() { # PID: its exit code, or 124 when it does not end
  for _ in $(seq 400); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.05
  done
  return 124
}

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 200); do vkbd log >/dev/null 2>&1 && break; sleep 0.05; done

# ---- the profile manager switches the active profile
"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
main=$(window '^Tavrix Keyboard Settings$')
check "the main window maps" $? "$(cat "$work/app.log")"
for _ in $(seq 200); do grep -q "profiles reloaded" "$work/app.log" && break; sleep 0.05; done
click_control "$main" Main.ini FUNC_PROFILES
manager=$(window '^Tavrix profiles$')
check "control 1005 opens the profile manager" $? "$(cat "$work/app.log")"
# Tick the third row with the keys: focus the list, top-left cell, two rows down, Space.
click_control "$manager" Profile.ini PROGRAM_LIST
xdotool key ctrl+Home Down Down space
click_control "$manager" Profile.ini CONTROL_OK
gone "$manager"
check "OK closes the manager" $? ""
switched=1
for _ in $(seq 400); do
  [ "$(area info | cut -c21-22)" = 02 ] && { switched=0; break; }
  sleep 0.05
done
check "the keyboard's active profile is the ticked row" $switched "info=$(area info)"
grep -q '^PROFILE00=3' "$work/config/Tavrix_Corvane/Tavrix.conf" 2>/dev/null
check "the list is stored with its three rows" $? "$(cat "$work"/config/Tavrix_Corvane/* 2>&1)"

# ---- tavrix /Update: the running copy opens its update dialog; the updater runs after the
# boot frame and finds it in the keyboard's log
cat >"$work/updater.sh" <<UPDATER
#!/bin/sh
"$bin/tavrix-vkbd" log >"$work/updater-saw.tmp"
echo "arguments \$#" >>"$work/updater-saw.tmp"
mv "$work/updater-saw.tmp" "$work/updater-saw.log"
UPDATER
chmod +x "$work/updater.sh"
vkbd log --clear >/dev/null
"$bin/tavrix" /uPdAtE >"$work/update.log" 2>&1
rc=$?
[ "$rc" = 0 ]
check "tavrix /Update hands over to the running copy and exits 0" $? "rc=$rc $(cat "$work/update.log")"
update=$(window '^Tavrix firmware update$')
check "the running copy opens the update dialog" $? "$(cat "$work/app.log")"
click_control "$update" UpdateDlg.ini CONTROL_OPENButton
chooser=$(window '^Open$')
check "Open shows a file dialog" $? ""
xdotool windowfocus --sync "$chooser"
# The file dialog fills its name field and folder view after it maps; on a loaded machine
# letters typed at once can be lost, so give it a moment before typing.
sleep 1
xdotool type --delay 20 "$work/updater.sh"
xdotool key Return
gone "$chooser"
click_control "$update" UpdateDlg.ini CONTROL_UPButton
wait_file "$work/updater-saw.log"
check "Update starts the updater" $? "$(cat "$work/app.log")"
# The keyboard's log as the updater found it holds the boot frame (other frames the lighting
# side sent meanwhile may stand around it).
grep -qx "040000EEEE$(printf '0%.0s' $(seq 118))" "$work/updater-saw.log"
check "the boot frame was sent before the updater started" $? "saw: $(cat "$work/updater-saw.log" 2>&1)"
grep -q '^arguments 0$' "$work/updater-saw.log"
check "the updater gets no arguments" $? "$(cat "$work/updater-saw.log" 2>&1)"
gone "$update"
check "a started updater closes the dialog" $? ""
"$bin/tavrix" /Kill >/dev/null 2>&1
wait_exit "$app"
app=

# ---- no running copy: tavrix /Update starts one that opens the dialog with its keyboard
vkbd plug >/dev/null 2>&1
"$bin/tavrix" --simulate /Update /Start >"$work/app2.log" 2>&1 &
app=$!
update=$(window '^Tavrix firmware update$')
check "a copy started with /Update opens the update dialog" $? "$(cat "$work/app2.log")"
click_control "$update" UpdateDlg.ini CONTROL_CUPButton
gone "$update"
check "Cancel update closes it" $? ""
"$bin/tavrix" /Kill >/dev/null 2>&1
wait_exit "$app"
app=

broken_program() { # FOLDER PICTURE: a copy of the program whose skin lacks PICTURE
  mkdir -p "$1/Skins"
  cp "$bin/tavrix" "$1/tavrix"
  local f
  for f in libUsbRelay.so tavrix-vkbd Help Package "$bin"/Lang*.ini; do
    f=$(basename "$f")
    [ -e "$bin/$f" ] && ln -s "$bin/$f" "$1/$f"
  done
  for f in "$bin"/Skins/*; do
    [ "$(basename "$f")" = "$2" ] || ln -s "$f" "$1/Skins/$(basename "$f")"
  done
}

# ---- a skin without the update dialog's pictures ends the program, saying why
prog=$work/broken
broken_program "$prog" update_over.jpg
"$prog/tavrix" --simulate /Update /Start >"$work/broken.log" 2>&1 &
app=$!
wait_exit "$app"
rc=$?
app=
[ "$rc" != 0 ] && [ "$rc" != 124 ] && grep -q 'update_over.jpg' "$work/broken.log"
check "a missing update picture ends the program non-zero and names it" $? "rc=$rc $(cat "$work/broken.log")"

# ---- a skin without a picture of the assignment dialog: the window runs, and the first key
# click, which needs the dialog, ends the program with exit 6 and one line naming the picture
prog=$work/broken-assign
broken_program "$prog" macro_over.jpg
vkbd plug >/dev/null 2>&1
"$prog/tavrix" --simulate >"$work/broken-assign.log" 2>&1 &
app=$!
main=$(window '^Tavrix Keyboard Settings$')
check "the window maps without the assignment dialog's picture" $? "$(cat "$work/broken-assign.log")"
for _ in $(seq 200); do grep -q "profiles reloaded" "$work/broken-assign.log" && break; sleep 0.05; done
click_control "$main" Main.ini KEY_01E
wait_exit "$app"
rc=$?
# A copy that did not end is stopped with the rest on exit.
[ "$rc" = 124 ] || app=
[ "$rc" = 6 ] && [ "$(grep -c '^tavrix: .*macro_over.jpg' "$work/broken-assign.log")" = 1 ]
check "a missing assignment-dialog picture ends the program with 6 and one line" $? \
  "rc=$rc $(cat "$work/broken-assign.log")"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
