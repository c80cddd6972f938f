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
# A copy never unlinks a named event it did not make, so the names of a copy that was killed
# (a crash, another test's kill -9) stay until the machine restarts. This test runs alone:
# with no copy of this user's running, such names are stale, and would hide whether the copy
# started below removes its own.
pgrep -u "$(id -u)" -x tavrix >/dev/null || rm -f /dev/shm/sem.Tavrix_Event_Main_*."$(id -u)"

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
uid=$(id -u)
for n in 01 09 100 210; do
  [ -e "/dev/shm/sem.Tavrix_Event_Main_$n.$uid" ]
  check "named event $n (of user $uid) exists while the program runs" $? "$(ls /dev/shm | head)"
done

"$prog/tavrix" --simulate >"$work/second.log" 2>&1
rc=$?
[ "$rc" = 0 ]
check "a second start exits 0" $? "rc=$rc $(cat "$work/second.log")"
wait_for "$log1" "window shown"
check "a second start brings OPEN to the first copy" $? "$(cat "$log1")"
[ "$(companions)" = 1 ]
check "a second start starts no companion" $? "companions=$(companions)"

# ---- idle connections cannot starve the channel; garbage on it does no harm
python3 "$here/idle_connections.py" "$channel" 16 >"$work/idle.log" 2>&1 &
idler=$!
for _ in $(seq 200); do grep -q held "$work/idle.log" && break; sleep 0.05; done
head -c 4096 /dev/urandom | python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.settimeout(5); s.connect(sys.argv[1])
try:
    s.sendall(sys.stdin.buffer.read()); s.recv(1)
except OSError:
    pass' "$channel"
"$prog/tavrix" --simulate >"$work/idle-second.log" 2>&1
rc=$?
kill "$idler" 2>/dev/null; wait "$idler" 2>/dev/null
[ "$rc" = 0 ] && grep -q "running copy answered" "$work/idle-second.log" &&
  grep -q held "$work/idle.log" && kill -0 "$app"
check "with 16 idle connections and garbage on the channel a second start is still answered" $? \
  "rc=$rc $(cat "$work/idle-second.log" "$work/idle.log")"

# ---- a running copy that hangs: a second start says so and fails
kill -STOP "$app"
"$prog/tavrix" --simulate >"$work/hung-second.out" 2>"$work/hung-second.err"
rc=$?
kill -CONT "$app"
[ "$rc" = 7 ] && grep -q "did not answer" "$work/hung-second.err"
check "a second start against a hung copy exits 7 with a line on stderr" $? \
  "rc=$rc err=$(cat "$work/hung-second.err")"
kill -0 "$app"
check "the copy that hung goes on once it is let go" $? ""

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
[ ! -e "/dev/shm/sem.Tavrix_Event_Main_09.$uid" ]
check "the named events are gone after shutDown" $? ""

"$prog/tavrix" /Kill >"$work/kill2.log" 2>&1
rc=$?
[ "$rc" = 0 ] && [ "$(companions)" = 1 ]
check "/Kill without a running copy exits 0 and starts nothing" $? "rc=$rc companions=$(companions)"

# ---- a lock held by something that never answers (a socket nobody reads) or never listens:
# a start or a /Kill says so and fails, and nothing is started
flock -o "$XDG_RUNTIME_DIR/WR52T08C" sleep 60 &
holder=$!
for _ in $(seq 100); do flock -n "$XDG_RUNTIME_DIR/WR52T08C" true || break; sleep 0.05; done
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)
print("listening", flush=True); time.sleep(60)' "$channel" >"$work/deaf.log" 2>&1 &
deaf=$!
for _ in $(seq 100); do grep -q listening "$work/deaf.log" && break; sleep 0.05; done
"$prog/tavrix" --simulate >/dev/null 2>"$work/deaf-second.err"
rc=$?
"$prog/tavrix" /Kill >/dev/null 2>"$work/deaf-kill.err"
krc=$?
kill "$deaf" 2>/dev/null; wait "$deaf" 2>/dev/null
rm -f "$channel"
[ "$rc" = 7 ] && grep -q "did not answer" "$work/deaf-second.err" && [ "$(companions)" = 1 ]
check "a copy that never answers: a second start exits 7 with a line on stderr" $? \
  "rc=$rc err=$(cat "$work/deaf-second.err") companions=$(companions)"
[ "$krc" = 7 ] && grep -q "/Kill: .*did not answer" "$work/deaf-kill.err"
check "a copy that never answers: /Kill exits 7 with a line on stderr" $? \
  "rc=$krc err=$(cat "$work/deaf-kill.err")"
"$prog/tavrix" --simulate >/dev/null 2>"$work/nolistener.err"
rc=$?
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
[ "$rc" = 7 ] && grep -q "nothing listened" "$work/nolistener.err" && [ "$(companions)" = 1 ]
check "a lock holder without a channel: exit 7, a line on stderr, nothing started" $? \
  "rc=$rc err=$(cat "$work/nolistener.err") companions=$(companions)"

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

# ---- twenty copies started at once: one runs, every other hands over (or, when the one that
# runs is still starting after 5 s under this load, says it got no answer) and starts nothing
before=$(companions)
pids=()
for i in $(seq 20); do
  "$prog/tavrix" --simulate /Start >"$work/many.$i.log" 2>&1 &
  pids+=($!)
done
running=()
for _ in $(seq 600); do
  running=()
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && running+=("$p"); done
  [ "${#running[@]}" -le 1 ] && break
  sleep 0.1
done
others_ok=0 answered=0
for i in $(seq 20); do
  p=${pids[$((i - 1))]}
  [ "${#running[@]}" = 1 ] && [ "$p" = "${running[0]}" ] && continue
  wait "$p"
  rc=$?
  if [ "$rc" = 0 ] && grep -q "running copy answered" "$work/many.$i.log"; then
    others_ok=$((others_ok + 1)) answered=$((answered + 1))
  elif [ "$rc" = 7 ] && grep -q "^tavrix: opening the running copy: " "$work/many.$i.log"; then
    others_ok=$((others_ok + 1))
  fi
done
echo "     (of the 19: $answered answered, $((others_ok - answered)) told no answer came in time)"
[ "${#running[@]}" = 1 ] && [ "$others_ok" = 19 ] && [ "$(companions)" = $((before + 1)) ]
check "20 copies at once: one runs, 19 hand over and start nothing" $? \
  "running=${running[*]} others_ok=$others_ok companions=$(companions) (was $before)"
app=${running[0]:-}
if [ -n "$app" ]; then
  "$prog/tavrix" /Kill >/dev/null 2>&1
  wait_exit "$app"
  check "the one that runs ends with /Kill" $? ""
fi
app=

# ---- no display: /Kill reaches the running copy; a start says why in one line and fails with 9
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog/tavrix" "$@"; }
(cd "$work" && ulimit -c unlimited && nodisplay --simulate >"$work/nodisplay.out" 2>"$work/nodisplay.err")
rc=$?
[ "$rc" = 9 ] && [ "$(wc -l <"$work/nodisplay.err")" = 1 ] &&
  grep -q 'DISPLAY' "$work/nodisplay.err" && grep -q 'tavrixctl' "$work/nodisplay.err" &&
  ! ls "$work"/core* >/dev/null 2>&1
check "no display: exit 9, one line naming the cause and tavrixctl, no core" $? \
  "rc=$rc err=$(cat "$work/nodisplay.err")"
log3=$work/nodisplaykill.log
start_app "$log3" --simulate /Start
wait_for "$log3" "init done"
nodisplay /Kill >"$work/nodisplaykill.out" 2>&1
rc=$?
wait_exit "$app"
ended=$?
app=
[ "$rc" = 0 ] && [ "$ended" = 0 ] && grep -q shutDown "$log3"
check "no display: /Kill ends the running copy, both exit 0" $? \
  "rc=$rc ended=$ended $(cat "$work/nodisplaykill.out" "$log3")"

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

# ---- the runtime folder in /tmp, as an ordinary user (the second half of this runs as
# "nobody" when the test runs as root): a folder someone else made is refused, no start
# without the lock; a missing one is made private.
runtime_folder_as_nobody() {
  local nuid ngid fb pub rc err qtruntime qtruntime_existed=1
  nuid=$(id -u nobody) && ngid=$(id -g nobody) || { echo "skip: no user nobody"; return; }
  fb=/tmp/tavrix-$nuid
  if [ -e "$fb" ] || [ -L "$fb" ]; then echo "skip: $fb exists and is left alone"; return; fi
  qtruntime=/tmp/runtime-nobody
  [ -e "$qtruntime" ] || qtruntime_existed=0
  pub=$(mktemp -d /tmp/tavrix-e2e-XXXXXX)
  chmod 755 "$pub"
  cp "$bin/tavrix" "$pub/tavrix" # no device library beside it: a start that gets past the lock ends with 5
  chmod 755 "$pub/tavrix"
  as_nobody() { # runs tavrix as nobody without XDG_RUNTIME_DIR; sets rc and err
    err=$(cd "$pub" && env -u XDG_RUNTIME_DIR HOME="$pub" XDG_CONFIG_HOME="$pub" \
      XDG_DATA_HOME="$pub" setpriv --reuid "$nuid" --regid "$ngid" --clear-groups \
      "$pub/tavrix" 2>&1 >/dev/null)
    rc=$?
  }
  mkdir "$fb" && chmod 0777 "$fb" # made first by another user (root here), open to all
  as_nobody
  [ "$rc" = 8 ] && printf '%s' "$err" | grep -q "belongs to another user" &&
    [ "$(stat -c '%u %a' "$fb")" = "0 777" ] && [ -z "$(ls -A "$fb")" ]
  check "as nobody: a /tmp folder made by another user is refused, nothing put in it" $? \
    "rc=$rc err=$err $(stat -c '%u %a' "$fb") $(ls -A "$fb")"
  chown "$nuid:$ngid" "$fb"
  as_nobody
  [ "$rc" = 8 ] && printf '%s' "$err" | grep -q "open to other users (mode 0777"
  check "as nobody: its own folder with mode 0777 is refused" $? "rc=$rc err=$err"
  rm -rf "$fb"
  as_nobody
  [ "$rc" = 5 ] && [ "$(stat -c '%u %a %F' "$fb")" = "$nuid 700 directory" ] && [ -e "$fb/WR52T08C" ]
  check "as nobody: a missing folder is made 0700 and the lock taken in it" $? \
    "rc=$rc err=$err $(stat -c '%u %a %F' "$fb" 2>&1)"
  rm -rf "$fb" "$pub"
  [ "$qtruntime_existed" = 1 ] || rm -rf "$qtruntime"
}
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  runtime_folder_as_nobody
else
  echo "skip: the runtime-folder checks as another user need root and setpriv"
fi

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
