#!/usr/bin/env bash
# Installs what is missing, builds the workbench and starts it on the simulated Brodix board.
# Arguments are passed on to the workbench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release -DTACTILAB_BUILD_TESTS=OFF
cmake --build --preset release -j "$jobs" --target tactilab
exec build/release/bin/tactilab --simulate "$@"
