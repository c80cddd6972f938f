#!/usr/bin/env bash
# End to end: the lighting verbs of tavrixctl against tavrix-vkbd. Every change is checked by
# the command-6 frames the keyboard logged (offset and bytes) and by its memory afterwards.
# Usage: lighting_e2e.sh BIN_FOLDER
set -u
bin=${1:?folder of tavrixctl, tavrix-vkbd and libUsbRelay.so}
. "$(dirname "$0")/../e2e_common.sh"
# The frames logged since the last clear as "COMMAND OFFSET PAYLOAD" (decimal command and
# offset; for commands 4 and 6 the hex bytes the frame carries), and clears the log.
frames() {
  vkbd log --clear | while read -r f; do
    cmd=$((16#${f:6:2})); len=$((16#${f:8:2}))
    offset=$((16#${f:12:2}${f:10:2}))
    payload=
    [ "$cmd" = 4 ] || [ "$cmd" = 6 ] && payload=${f:16:$((2 * len))}
    echo "$cmd $offset $payload"
  done
}
writes() { frames | grep '^6 ' | sed 's/^6 //'; }

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >>"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  vkbd log >/dev/null 2>&1 && break
  sleep 0.05
done
vkbd log >/dev/null 2>&1 || { echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1; }
vkbd log --clear >/dev/null

# --- profile
ctl profile
[ "$rc" = 0 ] && [ "$out" = "Active profile: 0" ]
check "profile shows the active profile" $? "rc=$rc out=$out err=$err"
frames >/dev/null
info=$(area info)
ctl profile 1
got=$(frames)
want="3 0 
4 0 ${info:0:20}01${info:22}"
[ "$rc" = 0 ] && [ "$out" = "Active profile: 1" ] && [ "$got" = "$want" ]
check "profile 1 sends command 3, then command 4 with only byte 10 changed" $? \
  "rc=$rc out=$out got=$got want=$want err=$err"
[ "$(area info)" = "${info:0:20}01${info:22}" ]
check "the keyboard keeps profile 1" $? "info=$(area info)"
ctl profile 3
[ "$rc" = 2 ] && [ -z "$(frames)" ]
check "profile 3 is a usage error and sends nothing" $? "rc=$rc err=$err"

# --- lighting show: the factory record of profile 1 (mode 2) with names from Lang0409.ini
ctl lighting
[ "$rc" = 0 ] && grep -qx "Profile: 1" <<<"$out" && grep -qx "Mode: 2 Meteor" <<<"$out" &&
  grep -qx "  20 Custom" <<<"$out" && grep -qx "Report rate: 3" <<<"$out"
check "lighting shows the active profile's record and the mode names" $? "rc=$rc out=$out err=$err"
[ "$(frames | cut -d' ' -f1-2 | tr '\n' ,)" = "3 0,3 0,1 0,5 0,5 42,5 84,2 0," ]
check "the read-all reads the block and the three records in one bracket" $? ""

# --- lighting set: one change per row, the command-6 writes it must send (offset bytes)
while IFS='|' read -r args want; do
  # shellcheck disable=SC2086
  ctl lighting --profile 0 set $args
  got=$(writes | tr '\n' ,)
  [ "$rc" = 0 ] && [ "$got" = "$want" ]
  check "set $args" $? "rc=$rc got=$got want=$want err=$err"
done <<'CASES'
mode=3|0 03,4 01,
mode=12|0 0C,
brightness=1|1 01,
speed=5|2 00,
speed=0|2 05,
direction=first|3 FF,
direction=second|3 00,
colour=#0A0B0C|4 000A0B0C,
multicolour=on|4 01,
fixed=green|17 02,
mode=17 fixed=blue|0 11,17 03,
CASES
lighting=$(area lighting)
[ "${lighting:0:36}" = "11010500010A0B0C00FFFFFF000000030003" ]
check "the keyboard holds every change" $? "record 0 = ${lighting:0:84}"

ctl lighting --profile 0 set brightness=1
[ "$rc" = 0 ] && [ "$out" = "brightness=1: unchanged, nothing sent" ] && [ -z "$(writes)" ]
check "an unchanged brightness sends nothing" $? "rc=$rc out=$out"
ctl lighting --profile 0 set mode=19
[ "$rc" = 1 ] && [ -z "$(writes)" ]
check "a mode the keyboard does not offer sends nothing" $? "rc=$rc err=$err"

# --- defaults and rate on profile 2
ctl lighting --profile 2 defaults
got=$(writes)
[ "$rc" = 0 ] && [ "$got" = "84 01040200FFFFFFFF$(printf '0%.0s' $(seq 54))" ]
check "defaults on profile 2 write 35 bytes at 84" $? "rc=$rc got=$got err=$err"
ctl rate --profile 2 2
[ "$rc" = 0 ] && [ "$(writes)" = "99 02" ] && [ "$out" = "Profile 2: report rate 2" ]
check "rate 2 on profile 2 writes byte 15 at 99" $? "rc=$rc out=$out err=$err"
ctl rate --profile 2 --json
[ "$rc" = 0 ] && [ "$out" = '{"profile":2,"rate":2}' ]
check "rate reads it back" $? "rc=$rc out=$out"

# --- a mode list with gaps: slots 1, -, 3, -, 20, then empty up to a last 8
vkbd poke info 12 "0100030014$(printf '00%.0s' $(seq 26))08" >/dev/null
ctl lighting --profile 0
modes=$(sed -n '/^Modes:$/,$p' <<<"$out" | tr '\n' ,)
[ "$rc" = 0 ] && [ "$modes" = "Modes:,  1 Wave,  3 Snake,  20 Custom,  8 Ripple," ]
check "show lists the modes over the gaps" $? "rc=$rc modes=$modes err=$err"
frames >/dev/null
ctl lighting --profile 0 set mode=2
[ "$rc" = 1 ] && [[ "$err" == *"does not offer mode 2"* ]] && [ -z "$(writes)" ]
check "a mode in a gap is not offered" $? "rc=$rc err=$err"
ctl lighting --profile 0 set mode=8
[ "$rc" = 0 ] && [ "$(writes | tr '\n' ,)" = "0 08,4 01," ]
check "the mode after the gaps is chosen" $? "rc=$rc err=$err"

# --- failures
vkbd fault status-ff 3 >/dev/null
ctl rate 1
[ "$rc" = 4 ] && [[ "$err" == *"(result -102)"* ]]
check "a rejected transaction gives exit 4 and its result" $? "rc=$rc err=$err"
vkbd fault none >/dev/null
vkbd unplug >/dev/null
ctl lighting
[ "$rc" = 3 ]
check "no keyboard: exit 3" $? "rc=$rc err=$err"
vkbd plug >/dev/null

echo "e2e: $passed passed, $failed failed"
[ "$failed" = 0 ]
