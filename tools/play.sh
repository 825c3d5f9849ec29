#!/usr/bin/env bash
# Installs the packages, builds the game and runs it from its run folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_TESTS=OFF
cmake --build build
cd build/run
exec ./ostrel-solitaire "$@"
