# Shared by the scripts that drive the real program on an X display (run under xvfb-run):
# the xcb platform with the app log on, and stopping the program and the virtual keyboard on
# exit. Source it after e2e_common.sh; the script sets $app and $server when it starts them.
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="tavrix.app.info=true" XDG_CONFIG_HOME=$work/config
# LeakSanitizer reports memory kept inside libdbus and fontconfig under xcb, not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
app=
stop() { # PID: TERM, then KILL when it does not end
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
stop_all() {
  [ -n "$app" ] && stop "$app"
  [ -n "$server" ] && stop "$server"
  server=
  cleanup
}
trap stop_all EXIT
