#!/usr/bin/env bash
# Builds and runs every test: the include rules (scripts/check_includes.py, first: it takes
# a second), the sanitizer build, the ThreadSanitizer build of the concurrency tests, a short
# run of every fuzz target over its seed corpus, and the Debian package built from the release
# build and checked (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
python3 scripts/check_includes.py

cmake --preset tests >/dev/null
cmake --build --preset tests
ctest --preset tests

cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash scripts/fuzz.sh "${TAVRIX_FUZZ_SECONDS:-15}"

bash scripts/package.sh
