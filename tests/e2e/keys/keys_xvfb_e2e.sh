#!/usr/bin/env bash
# On a real X display (run under xvfb-run): the keys assigned on the keyboard show as changed
# on the main window, and "restore defaults" clicked with the mouse, answered Yes, reaches the
# keyboard through Apply.
# Usage: xvfb-run -a keys_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrixctl, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"

wait_for() { # PATTERN FILE: until the line shows up (the program's own log, not a timing)
  for _ in $(seq 400); do grep -q "$1" "$2" && return 0; sleep 0.05; done
  return 1
}
rect() { # KEY: "x y w h" of a main-window control from the skin of this build
  sed -n "s/^$1=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" \
    "$bin/Skins/Main.ini" | head -1
}
assignment() { # KEY: what $out (tavrixctl keys) says the active profile does with it
  printf '%s\n' "$out" | awk -v k="$1" '$1 == k {print $3; exit}'
}

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
ctl assign A key:B
check "A assigned before the window starts" $rc "$err"
ctl assign G3 function:2
check "G3 assigned before the window starts" $rc "$err"

"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
wait_for "window shown" "$work/app.log" && wait_for "profiles reloaded" "$work/app.log"
check "the window opens with the keyboard's profile" $? "$(cat "$work/app.log")"
win=$(xdotool search --onlyvisible --name '^Tavrix Keyboard Settings$' 2>/dev/null | head -1)
[ -n "$win" ]
check "the window is mapped" $? "$(cat "$work/app.log")"
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X wy=$Y

read -r x y w h < <(rect FUNC_DEFAULT)
xdotool mousemove $((wx + x + w / 2)) $((wy + y + h / 2)) click 1
box=
for _ in $(seq 200); do
  box=$(xdotool search --onlyvisible --name '.*' 2>/dev/null | while read -r id; do
    [ "$id" != "$win" ] && [ "$(xdotool getwindowname "$id")" != "" ] && echo "$id"
  done | tail -1)
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ]
check "restore defaults asks first" $? "no question box"
# The question's default answer is No; Y is the mnemonic of Yes.
xdotool windowfocus --sync "$box" key y
wait_for "apply finished, pending false" "$work/app.log"
check "Apply runs after the reset" $? "$(cat "$work/app.log")"

ctl keys
check "tavrixctl reads the keys back" $rc "$err"
[ "$(assignment A)" = default ]
check "the keyboard's A is back to its own function" $? "$out"
[ "$(assignment G3)" = default ]
check "the keyboard's G3 is back to its own function" $? "$out"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
