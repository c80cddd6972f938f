#!/usr/bin/env bash
# Builds and runs every test: the include rules (scripts/check_includes.py) and the code's
# layout (clang-format), first since they take seconds; the sanitizer build; the
# ThreadSanitizer build of the concurrency tests; a short run of every fuzz target over its
# seed corpus; and the Debian package built from the release build and checked
# (scripts/package.sh). The closing lines name every test that was skipped, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 scripts/check_includes.py
# The product code keeps the layout .clang-format gives it (the tests are left to their authors).
git ls-files -z '*.cpp' '*.h' ':!tests/' | xargs -0 clang-format --dry-run --Werror

cmake --preset tests >/dev/null
cmake --build --preset tests
ctest --preset tests
# Kept for the closing lines: the tsan, fuzz and package runs print a lot after it.
skipped=$(bash scripts/skipped_tests.sh build/tests/Testing/Temporary/LastTest.log)

cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash scripts/fuzz.sh "${TAVRIX_FUZZ_SECONDS:-15}"

bash scripts/package.sh

# A test that cannot run here (e.g. one that needs a user whom file modes stop, when the run is
# root's) is named with its reason at the very end, not only far above.
if [ -n "$skipped" ]; then
  echo "Skipped tests (they passed nothing):"
  printf '%s\n' "$skipped"
fi
