#!/usr/bin/env bash
# End to end: tavrixctl colours and usermode against tavrix-vkbd, with the user-mode files in a
# fresh per-user folder. Each change is checked by the command-17 frames the keyboard logged,
# by its key-colour memory, and by the user-mode file.
# Usage: usercolour_e2e.sh BIN_FOLDER
set -u
bin=${1:?folder of tavrixctl, tavrix-vkbd, libUsbRelay.so and Skins}
. "$(dirname "$0")/../e2e_common.sh"
data=$XDG_DATA_HOME/ZM402LX
# The command-17 frames logged since the last clear as "OFFSET LENGTH PAYLOAD", with the
# commands of all frames as one comma list in the file $work/cmds; clears the log.
colour_writes() {
  local list=
  while read -r f; do
    cmd=$((16#${f:6:2})); len=$((16#${f:8:2}))
    list+="$cmd,"
    [ "$cmd" = 17 ] && echo "$((16#${f:12:2}${f:10:2})) $len ${f:16:$((2 * len))}"
  done < <(vkbd log --clear)
  echo "$list" >"$work/cmds"
}
commands() { cat "$work/cmds"; }

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >>"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  vkbd log >/dev/null 2>&1 && break
  sleep 0.05
done
vkbd log >/dev/null 2>&1 || { echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1; }
vkbd log --clear >/dev/null

# --- the first use makes the per-user folder with the template's three copies
ctl usermode --profile 0 list
same=0
for p in 0 1 2; do cmp -s "$bin/Skins/UserDengColor_3.userd" "$data/UserDengColor_$p.userd" || same=1; done
[ "$rc" = 0 ] && [ "$same" = 0 ] && [ -z "$(vkbd log --clear)" ] &&
  [ "$(grep -c '^[* ] [0-9] ' <<<"$out")" = 10 ]
check "the first use copies the template to the three profiles and sends nothing" $? \
  "rc=$rc out=$out err=$err files=$(ls "$data" 2>&1)"

# --- rename
ctl usermode --profile 1 rename 2 MODENAME
[ "$rc" = 0 ] && grep -qx '2=MODENAME' "$data/UserDengColor_1.userd"
check "rename writes the name under MODENAME, key 2" $? "rc=$rc err=$err"
ctl usermode --profile 1 list --json
[ "$rc" = 0 ] && [[ "$out" == *'"MODENAME"'* ]]
check "the list shows the new name" $? "rc=$rc out=$out"

# --- painting Fn in profile 2: one 3-byte write at 2 x 512 + 110 x 3
colour_writes >/dev/null
ctl colours --profile 2 set Fn '#FF8000'
got=$(colour_writes)
[ "$rc" = 0 ] && [ "$got" = "1354 3 FF8000" ] && [ "$(commands)" = "1,17,2," ]
check "painting Fn in profile 2 writes offset 1354" $? "rc=$rc got=$got cmds=$(commands) err=$err"
colours=$(area keyColours)
[ "${colours:2708:6}" = "FF8000" ]
check "the keyboard keeps the colour" $? "${colours:2700:20}"
mode=$(sed -n 's/^mode=//p' "$data/UserDengColor_2.userd")
sed -n "/^\[Mode$mode\]/,/^\[/p" "$data/UserDengColor_2.userd" | grep -qx '110=255,128,0,0'
check "the file holds Fn's entry in the current user mode" $? "mode=$mode"

# --- uploading a user mode of profile 1: 7 writes of 54 bytes from 512
ctl colours --profile 1 upload 3
got=$(colour_writes | cut -d' ' -f1-2 | tr '\n' ,)
[ "$rc" = 0 ] && [ "$got" = "512 54,566 54,620 54,674 54,728 54,782 54,836 54," ] &&
  [ "$(commands)" = "1,17,17,17,17,17,17,17,2," ]
check "upload sends profile 1 in seven writes of 54 bytes" $? "rc=$rc got=$got err=$err"
ctl colours --profile 1 show --json
esc=$(sed -n 's/.*{"colour":"#\([0-9A-F]*\)","followsBase":[a-z]*,"key":"Esc".*/\1/p' <<<"$out")
mode=$(sed -n 's/^mode=//p' "$data/UserDengColor_1.userd")
IFS=, read -r r g b _ < <(sed -n "/^\[Mode$mode\]/,/^\[/p" "$data/UserDengColor_1.userd" |
  sed -n 's/^0=//p')
want=$(printf '%02X%02X%02X' "$r" "$g" "$b")
[ "$rc" = 0 ] && [ -n "$esc" ] && [ "$esc" = "$want" ]
check "show gives Esc's colour of the current user mode" $? "rc=$rc esc=$esc want=$want"

# --- select: the chosen user mode becomes the current one and goes to the keyboard
ctl usermode --profile 0 select 7
got=$(colour_writes | wc -l)
[ "$rc" = 0 ] && [ "$got" = 7 ] && grep -qx 'mode=7' "$data/UserDengColor_0.userd"
check "select 7 stores it and sends the profile" $? "rc=$rc got=$got err=$err"
ctl usermode --profile 0 --json
[[ "$out" == *'"current":7'* ]]
check "the list marks user mode 7" $? "out=$out"

# --- refusals send nothing
ctl colours set G3 '#FFFFFF'
[ "$rc" = 2 ] && [ -z "$(vkbd log --clear)" ]
check "the G keys are not painted" $? "rc=$rc err=$err"
vkbd unplug >/dev/null
ctl colours --profile 0 set Esc '#010203'
[ "$rc" = 3 ]
check "no keyboard: exit 3" $? "rc=$rc err=$err"
vkbd plug >/dev/null

echo "e2e: $passed passed, $failed failed"
[ "$failed" = 0 ]
