#!/usr/bin/env bash
# A storm against the running program (offscreen, window open): 100 cycles, each a random pause
# of 10-300 ms and then one random action: the keyboard unplugged or plugged, its lighting-change
# code, its profile or a key switched from outside with tavrixctl, a clock change (Apply) or an
# OPEN (a second start) through the instance channel. The program must answer throughout and
# never end; afterwards, once the keyboard has been read again, the cache the window's store was
# loaded from and the active profile it shows agree with the keyboard.
# The pauses and actions come from bash's $RANDOM with a printed seed; TAVRIX_STORM_SEED=N
# repeats a run's sequence (the timing of the program's own threads is not repeated).
# Usage: storm_e2e.sh BIN_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix, tavrix-vkbd, tavrixctl and libUsbRelay.so}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e_common.sh"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="tavrix.app.info=true"
export XDG_CONFIG_HOME=$work/config
# Leaks inside Qt's plugins are not ours to judge here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0

cycles=${TAVRIX_STORM_CYCLES:-100}
seed=${TAVRIX_STORM_SEED:-$(($(date +%s%N) % 32768))}
RANDOM=$seed
echo "seed $seed, $cycles cycles (repeat with TAVRIX_STORM_SEED=$seed)"

log=$work/app.log
cache=$XDG_DATA_HOME/ZM402LX/\$Profile0
channel=$XDG_RUNTIME_DIR/WR52T08C.channel
app=
end_app() {
  [ -n "$app" ] || return 0
  kill "$app" 2>/dev/null
  for _ in $(seq 40); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$app" 2>/dev/null
  wait "$app" 2>/dev/null
}
trap 'end_app; cleanup' EXIT

count() { grep -c -F -- "$1" "$log" 2>/dev/null; }
wait_count() { # TEXT N: waits up to 20 s until the log holds TEXT N times and the program runs
  for _ in $(seq 400); do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$app" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
alive() { kill -0 "$app" 2>/dev/null; }
# Every outside program gets a bound: a wait that does not end is a failure of its own.
bounded() { timeout -k 2 20 "$@"; }
# tavrixctl may fail while the keyboard is out or busy with the window's own packets (exit 3, 4):
# only a run that had to be stopped counts against it.
not_hung() { [ "$1" != 124 ] && [ "$1" != 137 ]; }

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 200); do vkbd log >/dev/null 2>&1 && break; sleep 0.05; done
# Key maps that differ from the factory's in every profile, so that a store that fell back to
# the defaults cannot compare as the same.
for p in 0 1 2; do ctl assign --profile $p Q key:W; done

"$bin/tavrix" --simulate >"$log" 2>&1 &
app=$!
wait_count "profiles reloaded" 1 && wait_count "window shown" 1
check "the program starts with the keyboard read and the window shown" $? "$(cat "$log")"
alive || exit 1

# ---- the actions, one function each; the table below picks among them
plugged=1
act_unplug() { bounded "$bin/tavrix-vkbd" unplug >/dev/null && plugged=0; }
act_plug() { bounded "$bin/tavrix-vkbd" plug >/dev/null && plugged=1; }
act_lighting_code() { # the keyboard says it changed its lighting: the window reads it again
  bounded "$bin/tavrix-vkbd" event 0x0401 >/dev/null 2>&1
  local rc=$?
  # An unplugged keyboard sends no codes: tavrix-vkbd refuses, which is no fault of the program.
  if [ "$plugged" = 1 ]; then [ "$rc" = 0 ]; else not_hung "$rc"; fi
}
act_ctl_profile() { # tavrixctl switches the active profile behind the window's back
  bounded "$bin/tavrixctl" --simulate profile $((RANDOM % 3)) >/dev/null 2>&1
  not_hung $?
}
act_ctl_assign() { # tavrixctl changes a key of some profile behind the window's back
  local targets=(key:W key:E key:R default disable)
  bounded "$bin/tavrixctl" --simulate assign --profile $((RANDOM % 3)) Q \
    "${targets[$((RANDOM % ${#targets[@]}))]}" >/dev/null 2>&1
  not_hung $?
}
act_time_change() { # the clock-change frame on the instance channel: answered, then Apply runs
  local answer
  answer=$(bounded python3 "$here/send_frame.py" "$channel" 0x1E 0 2>&1)
  [ "$answer" = 1 ]
}
act_open() { # a second start: the running copy must answer its OPEN
  bounded "$bin/tavrix" --simulate >>"$work/second.log" 2>&1
}
actions=(unplug plug lighting_code ctl_profile ctl_assign time_change open)
declare -A done_count=()
failed_cycles=

start=$SECONDS
for i in $(seq "$cycles"); do
  ms=$((10 + RANDOM % 291))
  action=${actions[$((RANDOM % ${#actions[@]}))]}
  sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
  "act_$action"
  rc=$?
  done_count[$action]=$((${done_count[$action]:-0} + 1))
  outcome=ok
  [ "$rc" = 0 ] || { outcome="FAILED ($rc)"; failed_cycles+=" $i"; }
  printf '  %3d  %3d ms  %-14s %s\n' "$i" "$ms" "$action" "$outcome"
  if ! alive; then
    echo "     the program ended during cycle $i"
    break
  fi
done
summary=
for a in "${actions[@]}"; do summary+=" $a=${done_count[$a]:-0}"; done
echo "     storm of $((SECONDS - start)) s:$summary"
alive
check "the program runs through the whole storm" $? "$(tail -20 "$log")"
[ -z "$failed_cycles" ]
check "every action was taken and answered in time" $? "failed in cycles$failed_cycles"
alive || exit 1

# ---- settle: the keyboard pulled out and plugged in once more, then read again by the window
if [ "$plugged" = 1 ]; then
  gone=$(count "keyboard gone")
  vkbd unplug >/dev/null
  wait_count "keyboard gone" $((gone + 1))
  check "the last unplug is seen" $? "$(tail -10 "$log")"
fi
reloaded=$(count "profiles reloaded")
vkbd plug >/dev/null
wait_count "profiles reloaded" $((reloaded + 1))
check "the last plug is handled: the keyboard read again" $? "$(tail -10 "$log")"

shown=$(count "window shown")
bounded "$bin/tavrix" --simulate >"$work/last-second.log" 2>&1
rc=$?
[ "$rc" = 0 ] && wait_count "window shown" $((shown + 1))
check "after the storm a second start is answered and the window opens" $? \
  "rc=$rc $(cat "$work/last-second.log") $(tail -5 "$log")"

# ---- the window agrees with the keyboard
ctl diff "$cache"
check "the window's cache holds the keyboard's key maps and macros" $rc "rc=$rc $out $err"
window_profile=$(grep -F "profiles reloaded, active profile" "$log" | tail -1 |
  sed 's/.*profile //')
ctl profile --json
[ "$rc" = 0 ] && [ "$out" = "{\"activeProfile\":$window_profile}" ]
check "the window shows the keyboard's active profile" $? "window $window_profile, keyboard $out"
# The comparison itself can tell: a key changed behind the window's back is a difference.
ctl assign --profile 0 A key:Z
ctl diff "$cache"
[ "$rc" = 1 ]
check "a key changed behind the window's back makes the comparison differ" $? "rc=$rc $out $err"

# ---- /Kill ends it with 0
bounded "$bin/tavrix" /Kill >"$work/kill.log" 2>&1
rc=$?
ended=124
for _ in $(seq 400); do
  alive || { wait "$app"; ended=$?; break; }
  sleep 0.05
done
[ "$rc" = 0 ] && [ "$ended" = 0 ]
check "/Kill ends the program with 0" $? "rc=$rc ended=$ended $(tail -5 "$log")"
[ "$ended" != 124 ] && app=

echo "passed $passed, failed $failed"
[ "$failed" = 0 ]
