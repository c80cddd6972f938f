# Shared by the end-to-end scripts: a private folder and socket for one virtual keyboard, a
# tally of checks, and clean-up on exit. Source it after setting $bin to the programs' folder.
work=$(mktemp -d)
export TAVRIX_VKBD_SOCKET=$work/vkbd.sock XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work
unset TAVRIX_DEVICE
passed=0
failed=0
server=

cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() { # NAME CONDITION-RESULT DETAIL
  if [ "$2" = 0 ]; then
    passed=$((passed + 1)); echo "ok   $1"
  else
    failed=$((failed + 1)); echo "FAIL $1: $3"
  fi
}

vkbd() { "$bin/tavrix-vkbd" "$@"; }
ctl() { # ARGS...: runs tavrixctl --simulate, sets $rc, $out, $err
  out=$("$bin/tavrixctl" --simulate "$@" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}
area() { # NAME: one memory area of the dump, as hex
  vkbd dump | sed -n "s/.*\"$1\":\"\([0-9A-Fa-f]*\)\".*/\1/p"
}
