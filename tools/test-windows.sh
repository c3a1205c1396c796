#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL with mingw-w64 and runs the whole test suite under Wine.
# Usage: bash tools/test-windows.sh [--build-only | --install DIR]
#   --build-only   build, run nothing
#   --install DIR  build, then install the DLL, its import library, the headers and the tools
#                  into DIR
# libcrypto is built once per OpenSSL version and cached outside the checkout
# (tools/mingw-openssl.sh); the build goes to build-win32/.
set -euo pipefail
case ${1:-} in
    -h | --help)
        sed -n '3,8s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    "" | --build-only | --install | --abi) ;;
    *)
        echo "test-windows: unknown option \"$1\" (--help)" >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh windows
jobs=$(nproc)
openssl=$(bash tools/mingw-openssl.sh)
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DZQX_MINGW_OPENSSL="$openssl" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_WERROR=ON \
    -DZQX_BUILD_BENCH=OFF -DZQX_BUILD_TESTS=ON >/dev/null
# The build's own Wine prefix (the toolchain file points the test runs at it). Its first start
# makes it; done once here, so the parallel tests never race to make it.
export WINEPREFIX=$PWD/build-win32/wine-prefix WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true
cmake --build build-win32 -j "$jobs"
case ${1:-} in
    --build-only) exit 0 ;;
    --install)
        [ -n "${2:-}" ] || { echo "test-windows: --install needs a folder" >&2; exit 2; }
        cmake --install build-win32 --prefix "$2"
        exit 0
        ;;
    "") ;;
    *)
        echo "test-windows: unknown option \"$1\" (--build-only, --install DIR)" >&2
        exit 2
        ;;
esac
# As root the tests run in a private network namespace (only loopback exists there). The
# wineserver that starts the Linux proxy servers must start in there too: the one left from
# making the prefix goes first.
wineserver -w
bash tools/run-isolated.sh ctest --test-dir build-win32 --output-on-failure -j "$jobs" -LE threads
