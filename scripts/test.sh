#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer (a warning fails the build) and runs every test.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/check-format.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset asan
cmake --build --preset asan -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --preset asan -j "$jobs" "$@"
