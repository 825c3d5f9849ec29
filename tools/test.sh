#!/usr/bin/env bash
# Installs the packages, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A compiler cache, where the machine has one, keeps rebuilds of a clean clone short.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# One process per test suite: a process under the sanitizers takes about a
# second to start, and the game-level fixtures start the engine and load the
# data set once per suite (run a single test with the executable's
# --gtest_filter). Line tables (-g1) are all the sanitizers' stack traces
# need, and they compile much faster than full debug information. Libraries
# and tests compile a few files at a time (a unity build): names at file
# scope must not repeat within a library or a test folder.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_BENCH=OFF \
    -DOSTREL_TESTS_BY_SUITE=ON -DOSTREL_UNITY_LIBRARIES=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 "${launcher[@]}"
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
if [ -x tools/fuzz.sh ]; then
    bash tools/fuzz.sh
fi
