#!/usr/bin/env bash
# End to end: nothing planted at a path makes the programs hang or write anywhere but into a
# regular file. tavrixctl --simulate backup onto a named pipe, a device node, a link to a device
# node and a link to another file of the person's is refused and leaves each as it was; "-" is
# standard output. tavrix --simulate starts with its settings files planted as named pipes,
# then as links, names them on stderr and leaves them alone.
# Usage: files_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrixctl, tavrix-vkbd and libUsbRelay.so}" && pwd)
. "$(dirname "$0")/../e2e_common.sh"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="tavrix.app.info=true"
export XDG_CONFIG_HOME=$work/config
# Leaks inside Qt's plugins are not ours to judge here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
app=
end_app() {
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null && wait "$app" 2>/dev/null
  app=
}
trap 'end_app; cleanup' EXIT

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >>"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 200); do
  vkbd log >/dev/null 2>&1 && break
  sleep 0.05
done
vkbd log >/dev/null 2>&1 || { echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1; }

# The device node is made here (major 1, minor 3: a null device); a container may not allow it.
device=$work/device-node
if mknod "$device" c 1 3 2>/dev/null; then
  have_device=1
else
  have_device=0
  echo "skip the device-node rows: mknod is not permitted here"
fi
persons=$work/persons-file.txt
printf 'the person'"'"'s own file\n' >"$persons"
persons_sum=$(cksum <"$persons")
unchanged() { [ "$(cksum <"$persons")" = "$persons_sum" ]; }
is_device() { [ -c "$device" ] && [ ! -L "$device" ]; }

# `timeout` bounds a hang (the named pipe used to hold an open for ever); 124 is a failure.
ctl_bounded() {
  out=$(timeout 60 "$bin/tavrixctl" --simulate "$@" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}

# ---- tavrixctl backup onto what may be found at a path
mkfifo "$work/pipe"
ctl_bounded backup "$work/pipe"
[ "$rc" = 1 ] && [ -p "$work/pipe" ] && grep -q "$work/pipe is a named pipe, not a regular file" <<<"$err"
check "backup onto a named pipe is refused and the pipe stays" $? "rc=$rc err=$err"

ln -s "$persons" "$work/link-to-file"
ctl_bounded backup "$work/link-to-file"
[ "$rc" = 1 ] && [ -L "$work/link-to-file" ] && unchanged && grep -q "is a symbolic link" <<<"$err"
check "backup onto a link to the person's file is refused, the file unchanged" $? "rc=$rc err=$err"

if [ "$have_device" = 1 ]; then
  ctl_bounded backup "$device"
  [ "$rc" = 1 ] && is_device && grep -q "is a character device" <<<"$err"
  check "backup onto a device node is refused and it stays a device node" $? "rc=$rc err=$err"
  ln -s "$device" "$work/link-to-device"
  ctl_bounded backup "$work/link-to-device"
  [ "$rc" = 1 ] && is_device && [ -L "$work/link-to-device" ]
  check "backup onto a link to a device node leaves both" $? "rc=$rc err=$err"
  ctl_bounded export "$work/none.fwc" -o "$device"
  [ "$rc" = 1 ] && is_device
  check "export -o onto a device node is refused" $? "rc=$rc err=$err"
fi

ctl_bounded backup "$work/backup.fwc"
check "backup onto a new name" $rc "rc=$rc err=$err"
timeout 60 "$bin/tavrixctl" --simulate backup - >"$work/stdout.fwc" 2>"$work/err"
rc=$?
[ "$rc" = 0 ] && cmp -s "$work/backup.fwc" "$work/stdout.fwc"
check "backup - writes the same bytes to standard output" $? "rc=$rc $(cat "$work/err")"
ctl_bounded backup "$work/backup.fwc"
check "backup over an existing regular file" $rc "rc=$rc err=$err"

# ---- tavrix with its settings files planted
settings=$work/config/Tavrix_Corvane/Tavrix.conf
language=$work/config/ZM402LX.conf
mkdir -p "$(dirname "$settings")"

start_and_kill() { # LOG: starts tavrix --simulate, waits (bounded) for its window, ends it
  local log=$1 shown=1
  "$bin/tavrix" --simulate >"$log" 2>&1 &
  app=$!
  for _ in $(seq 600); do
    grep -q "window shown" "$log" && { shown=0; break; }
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  timeout 30 "$bin/tavrix" /Kill >>"$work/kill.log" 2>&1
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  end_app
  return $shown
}

mkfifo "$settings" "$language"
start_and_kill "$work/app-pipes.log"
check "tavrix starts with both settings files named pipes" $? "$(cat "$work/app-pipes.log")"
[ -p "$settings" ] && [ -p "$language" ]
check "the named pipes are left as they were" $? "$(ls -l "$work/config" "$(dirname "$settings")")"
grep -q "$settings is a named pipe, not a regular file" "$work/app-pipes.log" &&
  grep -q "$language is a named pipe, not a regular file" "$work/app-pipes.log"
check "stderr names both planted settings files" $? "$(cat "$work/app-pipes.log")"

rm -f "$settings" "$language"
ln -s "$persons" "$settings"
if [ "$have_device" = 1 ]; then ln -s "$device" "$language"; else ln -s "$persons" "$language"; fi
start_and_kill "$work/app-links.log"
check "tavrix starts with both settings files links" $? "$(cat "$work/app-links.log")"
[ -L "$settings" ] && [ -L "$language" ] && unchanged
check "the links and the person's file are left as they were" $? "$(cat "$persons")"
if [ "$have_device" = 1 ]; then
  is_device
  check "the device node behind the language link is still a device node" $? "$(ls -l "$device")"
fi
grep -q "$settings is a symbolic link, not a regular file" "$work/app-links.log"
check "stderr names the linked settings file" $? "$(cat "$work/app-links.log")"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
