#!/usr/bin/env bash
# The checks CI runs beyond the test suite: the Microsoft-ABI layout of the public headers
# against its golden files, the tests under AddressSanitizer + UBSan, the multi-threaded tests
# under ThreadSanitizer, and every fuzz target for a short bounded time.
set -euo pipefail
case ${1:-} in
    "") ;;
    -h | --help)
        cat <<'EOF'
usage: bash tools/ci-checks.sh
Installs what the checks need (tools/setup-deps.sh checks: Debian packages only), then checks
the Microsoft-ABI layout of the public headers against its golden files (build-abi/), builds
and runs the tests under AddressSanitizer + UBSan (build-asan/), the multi-threaded tests under
ThreadSanitizer (build-tsan/), and every fuzz target for ZQX_FUZZ_SECONDS (default 20) seconds
each (build-fuzz/). Takes no options.
EOF
        exit 0
        ;;
    *)
        echo "ci-checks: unknown option \"$1\" (--help)" >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh checks
jobs=$(nproc)
fuzz_seconds=${ZQX_FUZZ_SECONDS:-20}

echo "== Microsoft-ABI layout of the public headers (golden files)"
# The headers came with the checks packages above, so a skip here is a failure.
bash tests/abi/check-msvc-layout.sh "$PWD" build-abi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
# Examples included: the demo and the differential session run under the sanitizers too.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQX_SANITIZE=address,undefined -DZQX_WERROR=ON \
    -DZQX_BUILD_BENCH=OFF -DZQX_BUILD_EXAMPLES=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    bash tools/run-isolated.sh ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE threads

echo "== ThreadSanitizer (multi-threaded tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_SANITIZE=thread -DZQX_WERROR=ON \
    -DZQX_BUILD_BENCH=OFF -DZQX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 bash tools/run-isolated.sh \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZQX_BUILD_FUZZ=ON -DZQX_WERROR=ON -DZQX_BUILD_TESTS=OFF -DZQX_BUILD_BENCH=OFF -DZQX_BUILD_EXAMPLES=OFF \
    >/dev/null
cmake --build build-fuzz -j "$jobs"
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    seeds="fuzz/corpus/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    echo "-- $name"
    "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$corpus" \
        >"build-fuzz/$name.log" 2>&1 || { tail -n 40 "build-fuzz/$name.log"; exit 1; }
    tail -n 1 "build-fuzz/$name.log"
    rm -rf "$corpus"
done
echo "ci-checks: all passed"
