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
# The longest input each target is given. Left out (0), libFuzzer takes the longest seed, at
# least 4096 bytes; a target is listed here where that would cut off legal inputs or let the
# fuzzer spend its time on bytes nothing reads.
max_len_of() {
  case "$1" in
    # A frame is 24 bytes; a few more let longer ones be refused.
    fuzz_instance_frame) echo 48 ;;
    # A block's length field is 16 bits, so 65535 bytes is the longest block there is.
    fuzz_macro_block) echo 65535 ;;
    # The selector byte and the longest state: 12 header bytes, 3220 bytes of fixed areas and
    # 255 units of 128 macro bytes.
    fuzz_virtual_keyboard) echo 35873 ;;
    # The header block, two macro records and 4 KB of texts: room for every check a macro
    # record or a text offset meets. The longest legal file, a hundred records and their
    # texts, runs past 1.6 MB and would make every input that much slower to copy and decode.
    fuzz_profile_file) echo $((32832 + 2 * 16512 + 4096)) ;;
    *) echo 0 ;;
  esac
}
for fuzzer in build/fuzz/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seeds=$(find tests/fuzz -type d -path "*/corpus/$name" | head -n 1)
  mkdir -p "$work/$name"
  echo "== $name (${seconds}s, seeds: ${seeds:-none})"
  if TMPDIR="$work/tmp" "$fuzzer" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" -rss_limit_mb=4096 -artifact_prefix="$work/$name/" \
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
