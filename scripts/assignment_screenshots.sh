#!/usr/bin/env bash
# Takes the pictures of docs/pictures/ that show the main window and the four pages of the
# assignment dialog: tavrix --simulate on its own X display, driven with xdotool, photographed
# with `import -window root` and cut to the window shown.
# Usage: xvfb-run -a -s "-screen 0 1600x1000x24" scripts/assignment_screenshots.sh BIN_FOLDER OUT_FOLDER
set -u
bin=$(cd "${1:?folder of tavrix and tavrix-vkbd}" && pwd)
out=$(mkdir -p "${2:?folder for the pictures}" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/e2e_common.sh"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="tavrix.app.info=true" XDG_CONFIG_HOME=$work/config
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
app=
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; cleanup' EXIT
skins=$bin/Skins
rect() { sed -n "s/^$2=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$skins/$1" | head -1; }
geometry() { # WINDOW: sets wx wy ww wh
  eval "$(xdotool getwindowgeometry --shell "$1" |
    sed -n 's/^X=/wx=/p; s/^Y=/wy=/p; s/^WIDTH=/ww=/p; s/^HEIGHT=/wh=/p')"
}
click() { # WINDOW FILE KEY [DX DY]
  local x y w h
  read -r x y w h <<<"$(rect "$2" "$3")"
  geometry "$1"
  xdotool mousemove $((wx + x + ${4:-$((w / 2))})) $((wy + y + ${5:-$((h / 2))})) click 1
  sleep 0.4
}
find_window() {
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.05
  done
}
shoot() { # WINDOW FILE: the screen cut to the window
  geometry "$1"
  xdotool mousemove 0 0
  sleep 0.5
  import -window root "$work/root.png"
  convert "$work/root.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/$2"
}

"$bin/tavrix-vkbd" serve --socket "$TAVRIX_VKBD_SOCKET" --state "$work/vkbd.state" \
  >"$work/serve.log" 2>&1 &
server=$!
"$bin/tavrix" --simulate >"$work/app.log" 2>&1 &
app=$!
main=$(find_window "Tavrix Keyboard Settings")
for _ in $(seq 400); do grep -q "profiles reloaded" "$work/app.log" && break; sleep 0.05; done
sleep 1
shoot "$main" main_window.png

click "$main" Main.ini KEY_01E
dialog=$(find_window "Key assignment")
xdotool key b
sleep 0.4
shoot "$dialog" assignment_single_key.png
click "$dialog" Composite.ini CONTROL_MACRO
click "$dialog" Composite.ini FUNC_MACRO_ADD
click "$dialog" Composite.ini FUNC_MACRO_RECORD_DELAY
click "$dialog" Composite.ini FUNC_MACRO_RECORD
xdotool windowfocus "$dialog" 2>/dev/null
# Ctrl+C, then Ctrl+V, with the person's own pauses.
for step in "keydown ctrl" "keydown c" "keyup c" "keydown v" "keyup v" "keyup ctrl"; do
  xdotool $step
  sleep 0.15
done
click "$dialog" Composite.ini FUNC_MACRO_RECORD
shoot "$dialog" assignment_macro.png
click "$dialog" Composite.ini CONTROL_MEDIA
click "$dialog" Composite.ini FUNC_MEDIA_SELECT 40 80
shoot "$dialog" assignment_media.png
click "$dialog" Composite.ini CONTROL_FUNCTION
click "$dialog" Composite.ini FUNC_FUNCTION_SELECT 40 40
shoot "$dialog" assignment_function.png
click "$dialog" Composite.ini CONTROL_CANCEL
ls "$out"
