#!/usr/bin/env bash
# Lists the tests a ctest run skipped, one per line with the reason the test gave:
#   "  Suite.Test: root opens any file whatever its mode"
# from ctest's log of the run (Testing/Temporary/LastTest.log of the build folder). Prints
# nothing when none was skipped or the log is missing.
# Usage: skipped_tests.sh LOG
set -uo pipefail
log=${1:?LastTest.log of a ctest run}
[ -f "$log" ] || exit 0
# GoogleTest prints "<file>:<line>: Skipped", the reason on the following lines, then
# "[  SKIPPED ] Suite.Test (N ms)".
awk '
  /: Skipped$/ { reason = ""; collecting = 1; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    if (collecting) printf "  %s: %s\n", $4, reason == "" ? "(no reason given)" : reason
    collecting = 0
    next
  }
  collecting && NF { reason = reason == "" ? $0 : reason " " $0 }
' "$log"
