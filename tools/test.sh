#!/usr/bin/env bash
# Builds the library and runs the whole test suite. Usage: bash tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh tests
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_WERROR=ON \
    -DZQX_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
# As root the tests run in a private network namespace (only loopback exists there).
# (The "threads" label repeats the multi-threaded tests for the ThreadSanitizer run only.)
bash tools/run-isolated.sh ctest --test-dir build --output-on-failure -j "$jobs" -LE threads
