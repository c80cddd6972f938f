#!/usr/bin/env bash
# Runs every built fuzz target for a few seconds (default 15, or the first argument), starting
# from its seed corpus in tests/fuzz/<area>/corpus/<target>/ and from what earlier runs found.
# Prints per target its runs, executions per second, coverage and corpus, and
# "N passed, N failed" at the end.
#
# Kept under build/fuzz/ between runs, so a longer run builds on the last one:
#   corpus/<target>/     the inputs the fuzzer found (the seeds in tests/ are never written)
#   artifacts/<target>/  the input of a crash, a leak or a time-out
#   logs/<target>.log    libFuzzer's whole output of the last run
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
passed=0
failed=0
out=build/fuzz
mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"
# Only what the targets write to their temporary folder goes when the run ends, even when a
# target crashes before it could clean up.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"
# A crash's stack names functions and lines only with a symbolizer; Debian's clang 14 brings
# it as llvm-symbolizer-14 (package llvm-14, installed by scripts/setup.sh).
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for s in llvm-symbolizer llvm-symbolizer-14 /usr/lib/llvm-14/bin/llvm-symbolizer; do
    if command -v "$s" >/dev/null 2>&1; then
      export ASAN_SYMBOLIZER_PATH=$(command -v "$s")
      break
    fi
  done
  [ -n "${ASAN_SYMBOLIZER_PATH:-}" ] ||
    echo "fuzz.sh: no llvm-symbolizer found (scripts/setup.sh installs it): stacks show addresses only" >&2
fi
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
# One line of figures from a target's log: runs and executions per second from libFuzzer's
# final statistics, coverage (edges, features) and corpus from its last status line.
summary() { # LOG
  awk '
    /^stat::number_of_executed_units:/ { runs = $2 }
    /^stat::average_exec_per_sec:/ { speed = $2 }
    /^stat::new_units_added:/ { added = $2 }
    / cov: / {
      for (i = 1; i < NF; i++) {
        if ($i == "cov:") cov = $(i + 1)
        if ($i == "ft:") ft = $(i + 1)
        if ($i == "corp:") corp = $(i + 1)
      }
    }
    END {
      printf "%s runs, %s execs/s, cov %s, ft %s, corpus %s (%s new)\n",
        runs == "" ? "?" : runs, speed == "" ? "?" : speed, cov == "" ? "?" : cov,
        ft == "" ? "?" : ft, corp == "" ? "?" : corp, added == "" ? "?" : added
    }' "$1"
}

for fuzzer in build/fuzz/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seeds=$(find tests/fuzz -type d -path "*/corpus/$name" | head -n 1)
  corpus=$out/corpus/$name
  log=$out/logs/$name.log
  mkdir -p "$corpus" "$out/artifacts/$name"
  echo "== $name (${seconds}s, seeds: ${seeds:-none}, corpus: $corpus with $(find "$corpus" -type f | wc -l) inputs)"
  # New inputs go to the first folder given: the kept corpus, never the seeds.
  if TMPDIR="$work/tmp" "$fuzzer" -max_total_time="$seconds" -max_len="$(max_len_of "$name")" \
       -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$out/artifacts/$name/" \
       "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "   $(summary "$log")"
  else
    failed=$((failed + 1))
    tail -n 40 "$log"
    echo "   failed: whole output in $log, the input in $out/artifacts/$name/"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
