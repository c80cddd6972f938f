#!/usr/bin/env bash
# Builds the programs and shows the virtual keyboard's information through tavrixctl.
#
# --simulate starts a tavrix-vkbd when none answers. One started here is stopped again before
# the script ends, so nothing keeps running behind the user's back; one that was already
# running is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin=build/release/bin

already_running=0
"$bin/tavrix-vkbd" dump >/dev/null 2>&1 && already_running=1

status=0
"$bin/tavrixctl" --simulate info "$@" || status=$?

if [ "$already_running" = 0 ]; then
  "$bin/tavrix-vkbd" quit >/dev/null 2>&1 || true
  echo "run.sh: stopped the virtual keyboard this run started (start $bin/tavrix-vkbd serve" \
       "first to keep one running)" >&2
fi
exit "$status"
