#!/usr/bin/env bash
# End to end: tavrix (offscreen) on a tavrix-vkbd keyboard, with its lock, instance channel and
# named events in a private runtime folder. What the running copy does is read from its
# diagnostics (QT_LOGGING_RULES tavrix.app.info) and from the keyboard's side.
# Usage: app_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="tavrix.app.info=true"
export XDG_CONFIG_HOME=$work/config
# Leaks inside Qt's plugins are not ours to judge here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0

# A program folder of our own, so the companion program beside it is ours to watch.
prog=$work/prog
mkdir -p "$prog"
cp "$bin/tavrix" "$prog/tavrix"
for f in libUsbRelay.so tavrix-vkbd Skins Help Package "$bin"/Lang*.ini; do
  f=$(basename "$f")
  [ -e "$bin/$f" ] && ln -s "$bin/$f" "$prog/$f"
done
cat >"$prog/HostAgent" <<AGENT
#!/bin/sh
echo started >>"$work/companion.log"
AGENT
chmod +x "$prog/HostAgent"
channel=$XDG_RUNTIME_DIR/WR52T08C.channel
app=

start_server() {
  "$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
    >>"$work/serve.log" 2>&1 &
  server=$!
  for _ in $(seq 200); do
    vkbd log >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "tavrix-vkbd did not start:"; cat "$work/serve.log"; exit 1
}

start_app() { # LOG ARGS...: starts the first copy in the background
  local log=$1; shift
  "$prog/tavrix" "$@" >"$log" 2>&1 &
  app=$!
}

wait_for() { # FILE PATTERN [COUNT]: waits (bounded) until PATTERN occurs COUNT times
  local n=${3:-1}
  for _ in $(seq 400); do
    [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "$n" ] && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(grep -c -- "$2" "$1" 2>/dev/null)" -ge "$n" ]
}

wait_exit() { # PID: its exit code, or 124 when it does not end
  for _ in $(seq 400); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.05
  done
  return 124
}

count() { grep -c -- "$2" "$1" 2>/dev/null; }
companions() { [ -f "$work/companion.log" ] && wc -l <"$work/companion.log" || echo 0; }

end_app() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  app=
}
trap 'end_app; cleanup' EXIT

start_server

# ---- hidden start with /Start, then a second copy opens it
log1=$work/first.log
start_app "$log1" --simulate /START
wait_for "$log1" "init done" && wait_for "$log1" "tray icon 141"
check "/Start: running with the keyboard icon" $? "$(cat "$log1")"
wait_for "$log1" "window shown"
[ $? != 0 ]
check "/Start keeps the window hidden" $? "$(cat "$log1")"
wait_for "$work/companion.log" started 2>/dev/null
[ "$(companions)" = 1 ]
check "the companion program is started once" $? "companions=$(companions)"
for n in 01 09 100 210; do
  [ -e "/dev/shm/sem.Tavrix_Event_Main_$n" ]
  check "named event $n exists while the program runs" $? "$(ls /dev/shm | head)"
done

"$prog/tavrix" --simulate >"$work/second.log" 2>&1
rc=$?
[ "$rc" = 0 ]
check "a second start exits 0" $? "rc=$rc $(cat "$work/second.log")"
wait_for "$log1" "window shown"
check "a second start brings OPEN to the first copy" $? "$(cat "$log1")"
[ "$(companions)" = 1 ]
check "a second start starts no companion" $? "companions=$(companions)"

# ---- keyboard event codes drive the tray icon
vkbd event 0x1811
wait_for "$log1" "tray icon 142"
check "code 0x1811 shows icon 142" $? "$(cat "$log1")"
vkbd event 0x1810
wait_for "$log1" "tray icon 141" 2
check "code 0x1810 brings back icon 141" $? "$(cat "$log1")"

# ---- raw frames on the instance channel: wrong tags are refused, 0x1E runs Apply
answer=$(python3 "$here/send_frame.py" "$channel" 0x5350 0x12345678)
[ "$answer" = 0 ]
check "OPEN with a wrong tag is refused" $? "answer=$answer"
answer=$(python3 "$here/send_frame.py" "$channel" 0x1E 0)
[ "$answer" = 1 ] && wait_for "$log1" "clock changed: apply"
check "a time change on the channel runs Apply" $? "answer=$answer $(cat "$log1")"

# ---- unplug hides the window (minimised without a tray host) and shows icon 128
vkbd unplug >/dev/null
wait_for "$log1" "tray icon 128" && wait_for "$log1" "keyboard gone"
check "unplugging shows icon 128" $? "$(cat "$log1")"
vkbd plug >/dev/null
wait_for "$log1" "tray icon 141" 3
check "plugging in again shows icon 141" $? "$(cat "$log1")"

# ---- /Kill ends the running copy through shutDown
"$prog/tavrix" /kill >"$work/kill.log" 2>&1
rc=$?
[ "$rc" = 0 ]
check "/Kill exits 0" $? "rc=$rc $(cat "$work/kill.log")"
wait_exit "$app"
rc=$?
[ "$rc" = 0 ] && grep -q shutDown "$log1"
check "the running copy ends through shutDown with 0" $? "rc=$rc $(cat "$log1")"
app=
[ ! -e "/dev/shm/sem.Tavrix_Event_Main_09" ]
check "the named events are gone after shutDown" $? ""

"$prog/tavrix" /Kill >"$work/kill2.log" 2>&1
rc=$?
[ "$rc" = 0 ] && [ "$(companions)" = 1 ]
check "/Kill without a running copy exits 0 and starts nothing" $? "rc=$rc companions=$(companions)"

# ---- no keyboard at start: stays hidden after a later plug
vkbd unplug >/dev/null
log2=$work/nokeyboard.log
start_app "$log2" --simulate
wait_for "$log2" "init done" && wait_for "$log2" "tray icon 128"
check "no keyboard at start: icon 128" $? "$(cat "$log2")"
vkbd plug >/dev/null
wait_for "$log2" "tray icon 141" && wait_for "$log2" "profiles reloaded"
check "a later plug shows icon 141" $? "$(cat "$log2")"
python3 "$here/send_frame.py" "$channel" 0x111 32779 >/dev/null   # command 32779: shutDown
wait_exit "$app"
rc=$?
[ "$rc" = 0 ] && [ "$(count "$log2" "window shown")" = 0 ]
check "a later plug never opened the window; 32779 ended it" $? "rc=$rc $(cat "$log2")"
app=

# ---- /Kill while a slow keyboard is still being read after a plug: the reads finish before
# what they use goes, and the program ends with 0
log3=$work/slowattach.log
start_app "$log3" --simulate /Start
wait_for "$log3" "init done" && wait_for "$log3" "profiles reloaded"
check "started for the slow attach" $? "$(cat "$log3")"
vkbd latency 30000 >/dev/null
vkbd unplug >/dev/null
wait_for "$log3" "keyboard gone"
vkbd log --clear >/dev/null
vkbd plug >/dev/null
# A key map read (command 7, the fourth byte of a frame) is the reload after the attach reads.
for _ in $(seq 400); do
  vkbd log | cut -c7-8 | grep -qx 07 && break
  sleep 0.05
done
"$prog/tavrix" /Kill >"$work/kill3.log" 2>&1
wait_exit "$app"
rc=$?
[ "$rc" = 0 ] && grep -q shutDown "$log3"
check "/Kill during the attach reads ends the running copy with 0" $? "rc=$rc $(tail -5 "$log3")"
app=
vkbd latency 0 >/dev/null

# ---- a start that cannot run says why and fails
mkdir -p "$work/broken"
cp "$bin/tavrix" "$work/broken/tavrix"
err=$("$work/broken/tavrix" 2>&1 >/dev/null)
rc=$?
[ "$rc" != 0 ] && [ "$(printf '%s\n' "$err" | grep -c 'libUsbRelay.so')" -ge 1 ]
check "a missing device library ends non-zero and names it" $? "rc=$rc err=$err"
ln -s "$bin/libUsbRelay.so" "$work/broken/libUsbRelay.so"
err=$("$work/broken/tavrix" 2>&1 >/dev/null)
rc=$?
[ "$rc" != 0 ] && printf '%s\n' "$err" | grep -q 'main_normal.jpg\|Main.ini'
check "a missing skin ends non-zero and names it" $? "rc=$rc err=$err"

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
