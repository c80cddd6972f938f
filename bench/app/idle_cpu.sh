#!/usr/bin/env bash
# CPU time tavrix uses while it sits hidden in the tray, over SECONDS (default 60), on a private
# Xvfb display with trayer as the tray host and a virtual keyboard plugged in. Reports; never
# asserts. Usage: bench/app/idle_cpu.sh BIN_FOLDER [SECONDS]
set -euo pipefail
bin=$(cd "${1:?folder of tavrix}" && pwd)
seconds=${2:-60}
work=$(mktemp -d)
pids=()
finish() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap finish EXIT
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export TAVRIX_VKBD_SOCKET=$work/vkbd.sock ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
for n in $(seq 71 99); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=:$n
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --widthtype request --height 24 --transparent false \
  >/dev/null 2>&1 & pids+=($!)
"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >/dev/null 2>&1 & pids+=($!)
sleep 1
"$bin/tavrix" --simulate /Start >/dev/null 2>&1 & app=$!; pids+=($app)
sleep 5 # start-up done, hidden in the tray
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); start=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks); end=$(date +%s.%N)
wakeups=$(grep -h 'voluntary_ctxt_switches' /proc/$app/task/*/status | awk '{s += $2} END {print s}')
python3 - "$t0" "$t1" "$hz" "$start" "$end" "$wakeups" <<'PY'
import sys
t0, t1, hz = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
wall = float(sys.argv[5]) - float(sys.argv[4])
cpu = (t1 - t0) / hz
print(f"hidden in the tray for {wall:.1f} s: cpu {cpu:.2f} s = {100 * cpu / wall:.3f} %"
      f" (all threads; context switches since start: {sys.argv[6]})")
PY
"$bin/tavrix" /Kill >/dev/null 2>&1 || true
