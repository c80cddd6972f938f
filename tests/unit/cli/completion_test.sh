#!/usr/bin/env bash
# The bash completion of tavrixctl, word by word: what it offers at each place of a command line.
# bash-completion's own helpers are stood in for by the two it uses, so the test needs no
# package beyond bash. Usage: completion_test.sh COMPLETION_FILE
set -u
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${words[cword]}
  prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=(FILES); }
. "${1:?the completion file}"

failed=0
offers() { # EXPECTED-WORDS-OR-EMPTY WORD...: the words offered when completing the last WORD
  local expected=$1; shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavrixctl tavrixctl
  local got=" ${COMPREPLY[*]} "
  for w in $expected; do
    [[ $got == *" $w "* ]] || { echo "FAIL [$*]: $w missing in:$got"; failed=1; }
  done
  [ -n "$expected" ] || [ "$got" = "  " ] || { echo "FAIL [$*]: nothing expected, got:$got"; failed=1; }
}
lacks() { # WORD-NOT-OFFERED WORD...
  local unwanted=$1; shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavrixctl tavrixctl
  [[ " ${COMPREPLY[*]} " != *" $unwanted "* ]] || { echo "FAIL [$*]: offers $unwanted"; failed=1; }
}

# assign KEY ACTION: a key first, then the actions, then nothing.
offers "Esc F1 A D1 Fn" tavrixctl assign ""
lacks "default" tavrixctl assign ""
lacks "key:" tavrixctl assign ""
offers "Esc" tavrixctl assign --profile 1 ""
offers "Esc" tavrixctl --simulate assign --profile 2 E
offers "default disable key: media: macro: stop-macro" tavrixctl assign Esc ""
lacks "Esc" tavrixctl assign Esc ""
offers "mouse:left mouse:wheel-up" tavrixctl assign --profile 0 F1 mouse
offers "" tavrixctl assign Esc default ""
# The neighbours keep what they offered.
offers "0 1 2" tavrixctl assign --profile ""
offers "show set upload" tavrixctl colours ""
offers "list select rename" tavrixctl usermode ""
offers "info keys assign" tavrixctl ""

[ "$failed" = 0 ] && echo "completion: all cases passed"
exit "$failed"
