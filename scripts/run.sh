#!/usr/bin/env bash
# Builds the programs and starts them on a virtual keyboard.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bin/tavrixctl --simulate info "$@"
