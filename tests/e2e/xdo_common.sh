# Driving the skinned windows with real X input (xdotool): where a control is, clicks on it,
# and waiting for a window to show or go. Sourced after e2e_common.sh; reads $bin/Skins.
rect() { # FILE KEY: "x y w h" of a control in a layout file
  sed -n "s/^$2=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$bin/Skins/$1" | head -1
}
window_at() { # WINDOW: sets wx, wy to its top-left corner on the screen
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=/wx=/p; s/^Y=/wy=/p')"
}
click() { # WINDOW FILE KEY [DX DY]: a left click on the control, DX/DY into it (default: centre)
  local x y w h
  read -r x y w h <<<"$(rect "$2" "$3")"
  window_at "$1"
  xdotool mousemove $((wx + x + ${4:-$((w / 2))})) $((wy + y + ${5:-$((h / 2))})) click 1
  sleep 0.3
}
wait_window() { # NAME: the id of the visible window of that name, waiting up to 20 s
  local id=
  for _ in $(seq 400); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}
wait_gone() { # NAME
  for _ in $(seq 400); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}
