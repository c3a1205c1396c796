#!/usr/bin/env bash
# Builds the library and runs the whole test suite. Usage: bash tools/test.sh
set -euo pipefail
case ${1:-} in
    "") ;;
    -h | --help)
        cat <<'EOF'
usage: bash tools/test.sh
Installs what the tests need (tools/setup-deps.sh tests: Debian packages only), builds into
build/ and runs the whole suite there, as root in a private network namespace. Takes no options.
EOF
        exit 0
        ;;
    *)
        echo "test: unknown option \"$1\" (--help)" >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh tests
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_WERROR=ON \
    -DZQX_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
# As root the tests run in a private network namespace (only loopback exists there).
# (The "threads" label repeats the multi-threaded tests for the ThreadSanitizer run only.)
bash tools/run-isolated.sh ctest --test-dir build --output-on-failure -j "$jobs" -LE threads
