#!/usr/bin/env bash
# End to end: a configuration put on a virtual keyboard with import, restore and assign is
# backed up, the keyboard is reset to its factory state, and restoring the backup gives the
# same key maps and macro memory in `tavrix-vkbd dump`. Also: export and import of the backup
# give back its bytes. Usage: config_backup_e2e.sh BIN_FOLDER SOURCE_FOLDER
set -u
bin=${1:?folder of tavrixctl, tavrix-vkbd and libUsbRelay.so}
src=${2:?folder of this script}
. "$(dirname "$0")/../e2e_common.sh"

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >>"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  vkbd log >/dev/null 2>&1 && break
  sleep 0.05
done
vkbd log >/dev/null 2>&1 || { echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1; }
factory_maps=$(area keyMaps)
factory_macros=$(area macros)

# A configuration on the keyboard: a profile file from JSON, restored, then one key changed.
ctl import "$src/profile.json" -o "$work/start.fwc"
check "import of the JSON form" $rc "rc=$rc err=$err"
ctl restore "$work/start.fwc" --yes
check "restore of the imported file" $rc "rc=$rc err=$err"
ctl assign --profile 2 F5 macro:World*4
check "assign a macro in another profile" $rc "rc=$rc err=$err"
ctl keys --profile 0
[ "$rc" = 0 ] && grep -q '^Caps Lock .*key:Left Ctrl$' <<<"$out" && grep -q '^F1 .*macro:Hello\*2$' <<<"$out"
check "keys shows the restored assignments" $? "rc=$rc out=$out err=$err"
ctl macros
[ "$rc" = 0 ] && grep -q 'World' <<<"$out"
check "macros lists the macros" $? "rc=$rc out=$out"

maps=$(area keyMaps)
macros=$(area macros)
[ "$maps" != "$factory_maps" ] && [ "$macros" != "$factory_macros" ]
check "the keyboard holds more than its factory state" $? "maps or macros unchanged"

# Backup, factory reset, restore.
ctl backup "$work/backup.fwc"
check "backup" $rc "rc=$rc err=$err"
"$bin/tavrixctl" validate "$work/backup.fwc" >/dev/null 2>&1
check "the backup is a valid profile file" $? "validate failed"
vkbd reset >/dev/null
[ "$(area keyMaps)" = "$factory_maps" ] && [ "$(area macros)" = "$factory_macros" ]
check "reset gives the factory state" $? "not reset"
ctl restore "$work/backup.fwc" --yes
check "restore of the backup" $rc "rc=$rc err=$err"
[ "$(area keyMaps)" = "$maps" ]
check "the key maps are back" $? "key maps differ"
[ "$(area macros)" = "$macros" ]
check "the macro memory is back" $? "macro memory differs"

# The JSON form of the backup gives back its bytes.
"$bin/tavrixctl" export "$work/backup.fwc" -o "$work/backup.json" &&
  "$bin/tavrixctl" import "$work/backup.json" -o "$work/again.fwc" &&
  cmp -s "$work/backup.fwc" "$work/again.fwc"
check "export then import is byte-identical" $? "files differ"

# A restore the keyboard refuses is reported with the result code.
vkbd fault status-ff 100 >/dev/null
ctl restore "$work/backup.fwc" --yes
vkbd fault none >/dev/null
[ "$rc" = 4 ] && [[ "$err" == *"(result -102)"* ]]
check "a keyboard that refuses the restore gives exit 4 and the result code" $? "rc=$rc err=$err"

echo "e2e: $passed passed, $failed failed"
[ "$failed" = 0 ]
