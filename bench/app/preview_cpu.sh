#!/usr/bin/env bash
# CPU time tavrix uses while its window shows the lighting preview, then after the window has
# been hidden into the tray, over SECONDS each (default 30). Runs on a private Xvfb display with
# trayer as the tray host and a fresh virtual keyboard, whose first profile is in mode 1 with
# multicolour on. PANEL is "on" (default: the lighting panel switch stored on, so the preview
# runs) or "off" (the same window without the preview, for comparison). Reports; never asserts.
# Usage: bench/app/preview_cpu.sh BIN_FOLDER [SECONDS] [PANEL]
set -euo pipefail
bin=$(cd "${1:?folder of tavrix}" && pwd)
seconds=${2:-30}
panel=${3:-on}
work=$(mktemp -d)
pids=()
finish() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap finish EXIT
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export TAVRIX_VKBD_SOCKET=$work/vkbd.sock ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
mkdir -p "$XDG_DATA_HOME/ZM402LX"
printf '[KEYCOLOR]\nDengCheck=%s\n' "$([ "$panel" = on ] && echo 1 || echo 0)" \
  >"$XDG_DATA_HOME/ZM402LX/wskb.ini"
# Xvfb picks a free display itself and writes its number, so two runs at once never share one.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Whether a tray host holds the tray selection of screen 0 (trayer's window can exist before it
# does, and trayer can die at start on a busy machine).
tray_owned() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
atom = x.XInternAtom(ctypes.c_void_p(d), b"_NET_SYSTEM_TRAY_S0", 0)
sys.exit(0 if x.XGetSelectionOwner(ctypes.c_void_p(d), ctypes.c_ulong(atom)) else 1)
PY
}
# Without a tray host when it starts, tavrix never hides its window (Cancel only minimises it,
# which bare Xvfb ignores), so the tray must be up first.
for _ in 1 2 3; do
  trayer --edge top --align right --widthtype request --height 24 --transparent false \
    >/dev/null 2>&1 & tray=$!; pids+=($tray)
  for _ in $(seq 50); do tray_owned && break; kill -0 "$tray" 2>/dev/null || break; sleep 0.1; done
  tray_owned && break
  kill "$tray" 2>/dev/null || true
done
tray_owned || { echo "no tray host came up (trayer)" >&2; exit 1; }
"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >/dev/null 2>&1 & vkbd=$!; pids+=($vkbd)
sleep 1
# With a keyboard present and no "/Start", the window opens by itself.
"$bin/tavrix" --simulate >/dev/null 2>&1 & app=$!; pids+=($app)
# The main window is the program's largest visible window, and larger than an icon: its tray
# icon, docked in trayer, is a visible window of the same process too, shows before the main
# window does, and may come first in the search.
main_window() {
  local best= area=10000 w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then area=$((WIDTH * HEIGHT)); best=$w; fi
  done
  echo "$best"
}
window=
for _ in $(seq 100); do
  window=$(main_window) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not open" >&2; exit 1; }
sleep 5 # start-up and the first lighting read done
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
measure() { # label
  local t0 t1 start end
  t0=$(ticks); start=$(date +%s.%N)
  sleep "$seconds"
  t1=$(ticks); end=$(date +%s.%N)
  python3 - "$1" "$t0" "$t1" "$hz" "$start" "$end" <<'PY'
import sys
label, t0, t1, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
wall = float(sys.argv[6]) - float(sys.argv[5])
cpu = (t1 - t0) / hz
print(f"{label}: {wall:.1f} s, cpu {cpu:.2f} s = {100 * cpu / wall:.2f} % of one core"
      f" (load average {open('/proc/loadavg').read().split()[0]})")
PY
}
[ -n "${PREVIEW_SHOT:-}" ] && import -window root "$PREVIEW_SHOT"
measure "window shown, lighting panel $panel"
# A figure counts only if the preview ran all along: without its keyboard (a virtual keyboard
# that stopped) the window hides into the tray and the figure is that of a hidden window.
if ! kill -0 "$vkbd" 2>/dev/null || ! xwininfo -id "$window" | grep -q IsViewable; then
  echo "not a valid figure: the virtual keyboard stopped or the window hid while measuring" >&2
  exit 1
fi
# Cancel hides the window into the tray.
eval "$(xdotool getwindowgeometry --shell "$window")"
cancel=$(awk -F'[=,]' '/^CONTROL_CANCEL=/ {print $2 + $4 / 2, $3 + $5 / 2}' "$bin/Skins/Main.ini")
for _ in 1 2 3; do
  xdotool mousemove $((X + ${cancel% *})) $((Y + ${cancel#* })) click 1
  sleep 2
  xwininfo -id "$window" | grep -q IsViewable || break
done
if xwininfo -id "$window" | grep -q IsViewable; then
  tray_owned || { echo "the window did not hide: the tray host went away" >&2; exit 1; }
  echo "the window did not hide (a click on Cancel at $((X + ${cancel% *})),$((Y + ${cancel#* })))" >&2
  exit 1
fi
measure "window hidden in the tray"
"$bin/tavrix" /Kill >/dev/null 2>&1 || true
