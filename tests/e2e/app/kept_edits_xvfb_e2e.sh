#!/usr/bin/env bash
# On a real X display with real X input from xdotool: a key remapped in the assignment dialog and
# not yet applied survives the keyboard being unplugged and plugged in again. The window says the
# change is not on the keyboard yet, and after the window is opened again Apply is still lit and
# sends it. The same with the unplug in the middle of a slow Apply, which also says so.
# Usage: xvfb-run -a -s "-screen 0 1600x1000x24" kept_edits_xvfb_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd, tavrixctl and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
. "$here/../xvfb_common.sh"
. "$here/../xdo_common.sh"

wait_lines() { # TEXT COUNT: waits up to 20 s until the app log has COUNT lines holding TEXT
  for _ in $(seq 400); do
    [ "$(grep -c -F -- "$1" "$work/app.log")" -ge "$2" ] && return 0
    sleep 0.05
  done
  return 1
}
apply_main() { # clicks the window's Apply; fails when no send finished (the button was grey)
  local before
  before=$(grep -c "apply finished" "$work/app.log")
  click "$main" Main.ini CONTROL2_APPLY
  wait_lines "apply finished" $((before + 1))
}
key_row() { # NAME: the line of `tavrixctl keys` for that key
  ctl keys
  printf '%s\n' "$out" | awk -v k="$1" '{ n = $0; sub(/  +.*/, "", n); if (n == k) { print; exit } }'
}
main_name="Tavrix Keyboard Settings"
kept_text="Your key and macro changes are not on the keyboard yet."

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
main=$(wait_window "$main_name")
[ -n "$main" ]
check "the main window is mapped" $? "$(cat "$work/app.log")"
[ -n "$main" ] || exit 1
wait_lines "profiles reloaded" 1

# ---- A becomes B in the dialog; OK, no Apply
click "$main" Main.ini KEY_01E
dialog=$(wait_window "Key assignment")
[ -n "$dialog" ]
check "clicking A opens the assignment dialog" $? "$(cat "$work/app.log")"
xdotool key b
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "Key assignment"
row=$(key_row A)
[[ "$row" != *"key:B"* ]]
check "before Apply the keyboard still has A" $? "$row"

# ---- the keyboard goes and comes back
vkbd unplug
wait_lines "keyboard gone" 1
check "the unplug is seen" $? "$(tail -5 "$work/app.log")"
vkbd plug
wait_lines "profiles reloaded" 2
check "the plug is seen and the keyboard read again" $? "$(tail -5 "$work/app.log")"
wait_lines "notice: $kept_text" 1
check "the window says the change is not on the keyboard yet" $? "$(grep notice "$work/app.log")"
row=$(key_row A)
[[ "$row" != *"key:B"* ]]
check "the attach sent nothing" $? "$row"

# ---- opened again (as a second start does): Apply is still lit and sends the change
"$bin/tavrix" --simulate >"$work/second.log" 2>&1
shown=1
for _ in $(seq 400); do
  xdotool search --onlyvisible --name "^$main_name\$" 2>/dev/null | grep -q -x "$main" && { shown=0; break; }
  sleep 0.05
done
check "the window opens again" $shown "$(cat "$work/second.log")"
# The notice is a box of its own beside the window (it carries the window's caption): the
# person reads it and presses Return.
box=$(xdotool search --onlyvisible --name "^$main_name\$" 2>/dev/null | grep -v -x "$main" | head -1)
[ -n "$box" ]
check "the notice box is on screen" $? ""
if [ -n "$box" ]; then
  xdotool windowactivate --sync "$box" key Return 2>/dev/null
  sleep 0.3
fi
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.3
apply_main
check "Apply is still lit: a click sends" $? "$(tail -5 "$work/app.log")"
grep -q "apply finished, pending false" "$work/app.log"
check "the Apply finished with nothing left pending" $? "$(grep "apply finished" "$work/app.log")"
row=$(key_row A)
[[ "$row" == *"key:B"* ]]
check "the keyboard maps A to B" $? "$row"

# ---- the same with the unplug in the middle of a slow Apply: U becomes I
click "$main" Main.ini KEY_016
dialog=$(wait_window "Key assignment")
xdotool key i
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "Key assignment"
vkbd latency 300000 >/dev/null
finished=$(grep -c "apply finished" "$work/app.log")
click "$main" Main.ini CONTROL2_APPLY
sleep 0.5
vkbd unplug
wait_lines "apply finished, pending true" 1
check "an Apply cut by the unplug ends with the change still pending" $? \
  "$(grep "apply finished" "$work/app.log")"
wait_lines "notice: The changes did not all reach the keyboard" 1
check "the window says the Apply did not finish" $? "$(grep notice "$work/app.log")"
vkbd latency 0 >/dev/null
vkbd plug
wait_lines "profiles reloaded" 3
wait_lines "notice: $kept_text" 2
check "after the plug the change is kept and said to be not on the keyboard" $? \
  "$(grep notice "$work/app.log")"
"$bin/tavrix" --simulate >>"$work/second.log" 2>&1
for _ in $(seq 400); do
  xdotool search --onlyvisible --name "^$main_name\$" 2>/dev/null | grep -q -x "$main" && break
  sleep 0.05
done
box=$(xdotool search --onlyvisible --name "^$main_name\$" 2>/dev/null | grep -v -x "$main" | head -1)
if [ -n "$box" ]; then
  xdotool windowactivate --sync "$box" key Return 2>/dev/null
  sleep 0.3
fi
xdotool windowactivate --sync "$main" 2>/dev/null
sleep 0.3
apply_main
check "Apply is still lit after the cut Apply and the plug" $? "$(tail -5 "$work/app.log")"
row=$(key_row U)
[[ "$row" == *"key:I"* ]]
check "the keyboard maps U to I" $? "$row"

# ---- killed (kill -9) in the middle of a slow Apply: the unapplied change is gone with the
# process, but nothing on disk or on the keyboard is half-written. The next start comes up,
# its cache is a whole profile file, and it holds what the keyboard has.
click "$main" Main.ini KEY_015
dialog=$(wait_window "Key assignment")
xdotool key z
sleep 0.3
click "$dialog" Composite.ini CONTROL_OK
wait_gone "Key assignment"
vkbd latency 300000 >/dev/null
click "$main" Main.ini CONTROL2_APPLY
sleep 0.5
kill -9 "$app"
wait "$app" 2>/dev/null
vkbd latency 0 >/dev/null
"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
main=$(wait_window "$main_name")
[ -n "$main" ] && wait_lines "profiles reloaded" 1
check "after a kill -9 during Apply the next start comes up and reads the keyboard" $? \
  "$(cat "$work/app.log")"
cache=$XDG_DATA_HOME/ZM402LX/\$Profile0
ctl validate "$cache"
check "the cache is a whole profile file" $rc "$out $err"
ctl diff "$cache"
check "the cache holds what the keyboard has" $rc "$out $err"
ctl keys
check "the keyboard answers with whole key maps" $rc "$err"

if [ -n "${TAVRIX_SHOT:-}" ]; then import -window root "$TAVRIX_SHOT" 2>/dev/null; fi

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
