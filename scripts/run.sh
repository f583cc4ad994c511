#!/usr/bin/env bash
# Installs what is missing, builds the bridge library and its demo, and runs the demo on the
# simulated Brodix board: it opens the board, prints what the board answers, and sets and reads
# back a few settings. (The workbench takes the demo's place once it exists.)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release -DTACTILAB_BUILD_TESTS=OFF
cmake --build --preset release -j "$jobs" --target hidbridge-demo
HIDBRIDGE_BACKEND=sim exec build/release/bin/hidbridge-demo "$@"
