#!/usr/bin/env bash
# Runs every built fuzz target for a few seconds, starting from its seed corpus in
# tests/fuzz/<area>/corpus/<target>/. Prints "N passed, N failed" at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whatever a target writes to the temporary folder goes with the rest when the run ends, even
# when a target crashes before it could clean up.
mkdir -p "$work/tmp"
for fuzzer in build/fuzz/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seeds=$(find tests/fuzz -type d -path "*/corpus/$name" | head -n 1)
  mkdir -p "$work/$name"
  echo "== $name (${seconds}s, seeds: ${seeds:-none})"
  if TMPDIR="$work/tmp" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=4096 -artifact_prefix="$work/$name/" \
       "$work/$name" ${seeds:+"$seeds"} >"$work/$name.log" 2>&1; then
    passed=$((passed + 1))
    tail -n 1 "$work/$name.log"
  else
    failed=$((failed + 1))
    tail -n 40 "$work/$name.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
