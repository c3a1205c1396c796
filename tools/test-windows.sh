#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL and runs the whole test suite under Wine.
# Usage: bash tools/test-windows.sh [--abi mingw|msvc] [--build-only | --install DIR | --help]
#   --abi mingw    (the default) the GNU C++ ABI, built by mingw-w64, into build-win32/;
#                  libcrypto is built once per OpenSSL version and cached outside the checkout
#                  (tools/mingw-openssl.sh)
#   --abi msvc     the Microsoft C++ ABI, built by clang in Microsoft mode, into build-msvc/; what
#                  it links is prepared once per version and cached (tools/msvc-sysroot.sh)
#   --build-only   build, run nothing
#   --install DIR  build, then install the DLL, its import library, the headers, the CMake
#                  package and the tools into DIR
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

usage() {
    echo "test-windows: $1 (--abi mingw|msvc, --build-only, --install DIR, --help)" >&2
    exit 2
}
abi=mingw action=test install_dir=
while [ $# -gt 0 ]; do
    case $1 in
        --abi)
            [ $# -ge 2 ] || usage "--abi needs mingw or msvc"
            case $2 in mingw | msvc) abi=$2 ;; *) usage "unknown ABI \"$2\"" ;; esac
            shift 2
            ;;
        --build-only) action=build; shift ;;
        --install)
            [ -n "${2:-}" ] || usage "--install needs a folder"
            # A relative folder is where the command was given.
            action=install install_dir=$(cd "$caller" && realpath -m "$2")
            shift 2
            ;;
        -h | --help)
            sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
            exit 0
            ;;
        *) usage "unknown option \"$1\"" ;;
    esac
done

jobs=$(nproc)
if [ $abi = mingw ]; then
    bash tools/setup-deps.sh windows
    openssl=$(bash tools/mingw-openssl.sh)
    build=build-win32
    options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-i686-w64-mingw32.cmake"
        -DZQX_MINGW_OPENSSL="$openssl")
else
    sysroot=$(bash tools/msvc-sysroot.sh)
    build=build-msvc
    options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-i686-windows-msvc.cmake"
        -DZQX_MSVC_SYSROOT="$sysroot")
fi
cmake -S . -B $build -G Ninja "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQX_WERROR=ON \
    -DZQX_BUILD_BENCH=OFF -DZQX_BUILD_TESTS=ON >/dev/null
# The build's own Wine prefix (the toolchain file points the test runs at it). Its first start
# makes it; done once here, so the parallel tests never race to make it.
export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true
cmake --build $build -j "$jobs"
case $action in
    build) exit 0 ;;
    install)
        cmake --install $build --prefix "$install_dir"
        exit 0
        ;;
esac
# As root the tests run in a private network namespace (only loopback exists there). The
# wineserver that starts the Linux proxy servers must start in there too: the one left from
# making the prefix goes first.
wineserver -w
bash tools/run-isolated.sh ctest --test-dir $build --output-on-failure -j "$jobs" -LE threads
