#!/usr/bin/env bash
# End to end: tavrix-vkbd serves a virtual keyboard on a private socket, tavrixctl reads its
# information block through libUsbRelay.so, and every injected fault comes back as its result
# code and exit code. Usage: device_info_e2e.sh BIN_FOLDER
set -u
bin=${1:?folder of tavrixctl, tavrix-vkbd and libUsbRelay.so}
. "$(dirname "$0")/../e2e_common.sh"

start_server() { # SOCKET: starts a server there and waits until it answers
  "$bin/tavrix-vkbd" serve --socket "$1" --state "$work/vkbd.state" >>"$work/serve.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do
    vkbd --socket "$1" log >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1
}

info() { # ARGS...: runs tavrixctl, sets $rc, $out, $err
  out=$("$bin/tavrixctl" "$@" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}

start_server "$TAVRIX_VKBD_SOCKET"
vkbd log --clear >/dev/null

# --version is the program's own answer, never a command to the running keyboard.
out=$(vkbd --version 2>"$work/err")
rc=$?
[ "$rc" = 0 ] && grep -qx 'tavrix-vkbd [0-9][0-9.]*' <<<"$out" && [ ! -s "$work/err" ] &&
  ! grep -q version "$work/serve.log"
check "tavrix-vkbd --version prints its version and sends nothing" $? \
  "rc=$rc out=$out err=$(cat "$work/err") serve=$(cat "$work/serve.log")"

# The information block through the whole stack.
info --simulate info --json
expected='{"activeProfile":0,"macroCapacity":4096,"modes":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,20]}'
[ "$rc" = 0 ] && [ "$out" = "$expected" ]
check "info --json prints the three keys" $? "rc=$rc out=$out err=$err"

# The exact frame that went out: command 3, length 44, checksum 2F 00.
frame="042F00032C$(printf '0%.0s' $(seq 118))"
log=$(vkbd log --clear)
[ "$log" = "$frame" ]
check "log shows the info read frame" $? "log=$log"

info --simulate info
[ "$rc" = 0 ] && [ "$out" = "$(printf 'Active profile: 0\nMacro capacity: 4096 bytes\nModes: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 20')" ]
check "info prints text" $? "rc=$rc out=$out"
vkbd log --clear >/dev/null

# Each fault on every try: the result code in the message, exit code 4, and the number of
# frames the keyboard saw (a refused send is not retried and never reaches it).
while read -r kind code frames; do
  vkbd fault "$kind" 3
  info --simulate info --json
  seen=$(vkbd log --clear | grep -c .)
  [ "$rc" = 4 ] && [[ "$err" == *"(result $code)"* ]] && [ -z "$out" ] && [ "$seen" = "$frames" ]
  check "fault $kind gives $code" $? "rc=$rc frames=$seen err=$err"
  vkbd fault none >/dev/null
done <<'CASES'
no-reply -2 3
wrong-command -2 3
status-ff -102 3
status-fe -103 3
refuse -1 0
CASES

# Unplugged: no keyboard, exit 3, nothing sent; plugged again: works.
vkbd unplug >/dev/null
info --simulate info
seen=$(vkbd log | grep -c .)
[ "$rc" = 3 ] && [[ "$err" == *"no keyboard"* ]] && [ "$seen" = 0 ]
check "unplugged keyboard gives exit 3" $? "rc=$rc frames=$seen err=$err"
vkbd plug >/dev/null
info --simulate info --json
[ "$rc" = 0 ] && [ "$out" = "$expected" ]
check "plugged again it answers" $? "rc=$rc err=$err"

# A stopped tavrix-vkbd (it takes connections but answers nothing) must not hang tavrixctl:
# the library gives up and there is no keyboard.
kill -STOP "$server"
info --simulate info
kill -CONT "$server"
[ "$rc" = 3 ]
check "stopped virtual keyboard: no hang, exit 3" $? "rc=$rc err=$err"

# A server that died leaves its socket file behind; the next one takes the path over.
kill -KILL "$server"; wait "$server" 2>/dev/null; server=
[ -S "$TAVRIX_VKBD_SOCKET" ]
check "a killed server leaves a stale socket" $? "no socket file"
start_server "$TAVRIX_VKBD_SOCKET"
info --simulate info --json
[ "$rc" = 0 ] && [ "$out" = "$expected" ]
check "a new server replaces the stale socket" $? "rc=$rc err=$err"
[ "$(stat -c %a "$TAVRIX_VKBD_SOCKET")" = 600 ]
check "the socket is private (0600)" $? "mode $(stat -c %a "$TAVRIX_VKBD_SOCKET")"

# A second server on a path that answers refuses to start.
"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/other.state" 2>"$work/err2"
rc=$?
[ "$rc" != 0 ] && grep -q "already serves" "$work/err2"
check "a second server on a live socket refuses" $? "rc=$rc $(cat "$work/err2")"

# --simulate with no virtual keyboard running starts one beside tavrixctl.
other=$work/started.sock
TAVRIX_VKBD_SOCKET=$other info --simulate info --json
[ "$rc" = 0 ] && [ "$out" = "$expected" ] && vkbd --socket "$other" log | grep -q '^042F0003'
check "--simulate starts tavrix-vkbd when none answers" $? "rc=$rc err=$err"
vkbd --socket "$other" quit >/dev/null 2>&1

# Without --simulate and without hardware the hidapi back-end finds no keyboard.
info info
[ "$rc" = 3 ]
check "no hardware: exit 3" $? "rc=$rc err=$err"

# A library that cannot be loaded: exit 5 with the loader's line.
mkdir "$work/lonely"
cp "$bin/tavrixctl" "$work/lonely/"
out=$("$work/lonely/tavrixctl" info 2>"$work/err"); rc=$?
[ "$rc" = 5 ] && grep -q "libUsbRelay.so" "$work/err"
check "missing library gives exit 5" $? "rc=$rc $(cat "$work/err")"

echo "e2e: $passed passed, $failed failed"
[ "$failed" = 0 ]
