#!/usr/bin/env bash
# Prepares what the Microsoft-ABI build (cmake/toolchain-i686-windows-msvc.cmake) links and
# includes beyond Wine's runtime headers and import libraries, and prints the folder:
#   include/   our compat header (tools/msvc/include), zlib's and OpenSSL's headers
#   lib/       zqxcrt.lib  our start-up code (tools/msvc/crt)
#              c++.lib     libc++ for the Microsoft ABI, from Debian's llvm-toolchain-14 source
#              zlib.lib    zlib, from Debian's zlib source
#              libcrypto.lib  OpenSSL's libcrypto, from Debian's openssl source
#              msvcp140.lib  an import library for the few runtime exports Wine's import
#                          libraries leave out (made from Wine's DLL)
#              oldnames.lib  empty: the old POSIX names are Wine's headers' own
#   wine-lib/  Wine's import libraries under the names the linker looks for (ws2_32.lib, ...)
#   bin/       zqx-clang, zqx-clang++: the compilers with the options of this build
# Only Debian packages and Debian source packages are used; a deb-src entry is added when the
# machine has none. The folder is cached per version of every input (the sources, Wine, and our
# own files): $ZQX_MSVC_CACHE or ~/.cache/ravuzaduve.
# Usage: bash tools/msvc-sysroot.sh [--help]
set -euo pipefail

usage() { sed -n '2,/^# Usage/{s/^# \{0,1\}//;p}' "$0"; }
case ${1:-} in
    -h | --help) usage; exit 0 ;;
    "") ;;
    *) echo "msvc-sysroot: unknown option \"$1\" (--help)" >&2; exit 2 ;;
esac

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/tools/debian-source.sh"
bash "$repo/tools/setup-deps.sh" windows-msvc >&2
cache_root=${ZQX_MSVC_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravuzaduve}
jobs=$(nproc)
wine_lib=/usr/lib/i386-linux-gnu/wine/i386-windows

# libc++'s sources must be the version of the installed libc++ headers.
llvm_version=$(dpkg-query -W -f='${source:Version}' libc++-14-dev)
llvm_index=$(debian_source_index llvm-toolchain-14)
zlib_index=$(debian_source_index zlib)
zlib_version=$(printf '%s\n' "$zlib_index" | debian_source_newest)
openssl_index=$(debian_source_index openssl)
openssl_version=$(printf '%s\n' "$openssl_index" | debian_source_newest)
wine_version=$(dpkg-query -W -f='${Version}' libwine-dev:i386)
inputs=$( (
    echo "llvm $llvm_version zlib $zlib_version openssl $openssl_version wine $wine_version"
    cd "$repo"
    cat tools/msvc-sysroot.sh cmake/toolchain-i686-windows-msvc.cmake
    find tools/msvc -type f | LC_ALL=C sort | xargs cat
) | sha256sum | cut -c1-12)
out="$cache_root/msvc-$(debian_upstream "$llvm_version")-$inputs"
if [ -f "$out/lib/libcrypto.lib" ] && [ -f "$out/VERSION" ]; then
    echo "$out"
    exit 0
fi
echo "msvc-sysroot: building $out" >&2

work=$(mktemp -d)
staging="$out.tmp.$$"
trap 'rm -rf "$work" "$staging"' EXIT
rm -rf "$staging"
mkdir -p "$staging/bin" "$staging/include" "$staging/lib" "$staging/wine-lib"
cp "$repo/tools/msvc/bin/zqx-clang" "$staging/bin/"
ln -s zqx-clang "$staging/bin/zqx-clang++"
cp "$repo"/tools/msvc/include/*.h "$staging/include/"
for lib in "$wine_lib"/lib*.a; do
    name=$(basename "$lib" .a)
    ln -s "$lib" "$staging/wine-lib/${name#lib}.lib"
done

# An import library for what libc++ calls in the runtime DLLs and Wine's import libraries leave
# out (C++-named exports): exception_ptr's helpers in msvcp140.dll, read from Wine's own DLL.
# Only a module that copies exceptions between threads (std::exception_ptr) imports them.
import_library() {
    local dll=$1 pattern=$2
    {
        echo "LIBRARY $dll.dll"
        echo "EXPORTS"
        llvm-readobj --coff-exports "$wine_lib/$dll.dll" |
            awk -v p="$pattern" '$1 == "Name:" && $2 ~ p {print $2}'
    } >"$work/$dll.def"
    grep -q -v -e '^LIBRARY' -e '^EXPORTS' "$work/$dll.def" ||
        { echo "msvc-sysroot: $dll.dll exports nothing matching $pattern" >&2; exit 1; }
    llvm-dlltool -m i386 -d "$work/$dll.def" -l "$staging/lib/$dll.lib"
}
import_library msvcp140 '^\?__ExceptionPtr'
# CMake links every Microsoft-ABI program with oldnames.lib, the Microsoft runtime's aliases of
# the old POSIX names (open for _open, ...). Wine's headers make those names inline functions or
# macros, so the library has nothing to hold.
llvm-ar rc "$staging/lib/oldnames.lib"

cd "$work"
# libc++: only its libcxx/src folder is built (the headers are libc++-14-dev's).
llvm_tarball=$(debian_source_tarball llvm-toolchain-14 "$llvm_version" "$llvm_index")
tar -xf "$llvm_tarball" --wildcards '*/libcxx/src/*' --strip-components=1
rm -f "$llvm_tarball"
zlib_tarball=$(debian_source_tarball zlib "$zlib_version" "$zlib_index")
mkdir zlib
tar -xf "$zlib_tarball" -C zlib --strip-components=1

# The start-up code, libc++ and zlib, with the toolchain file in bootstrap mode.
cmake -S "$repo/tools/msvc" -B bootstrap -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-windows-msvc.cmake" \
    -DZQX_MSVC_SYSROOT="$staging" -DZQX_MSVC_BOOTSTRAP=ON \
    -DLIBCXX_SOURCE="$work/libcxx" -DZLIB_SOURCE="$work/zlib" >&2
cmake --build bootstrap -j "$jobs" >&2
cp bootstrap/zqxcrt.lib bootstrap/c++.lib bootstrap/zlib.lib "$staging/lib/"
cp zlib/zlib.h zlib/zconf.h "$staging/include/"

# libcrypto, with the folder's C compiler. OpenSSL's mingw configuration is the Windows one that
# builds with a Unix make; the compiler sees the Microsoft target. Only libcrypto is needed: no
# shared objects, tests or assembler.
openssl_tarball=$(debian_source_tarball openssl "$openssl_version" "$openssl_index")
mkdir openssl
tar -xf "$openssl_tarball" -C openssl --strip-components=1
(
    cd openssl
    ./Configure mingw no-shared no-asm no-tests --prefix=/ CC="$staging/bin/zqx-clang" \
        AR=llvm-ar RANLIB=llvm-ranlib CFLAGS=-O2 >&2
    make -j "$jobs" build_generated >&2
    make -j "$jobs" libcrypto.a >&2
)
cp openssl/libcrypto.a "$staging/lib/libcrypto.lib"
mkdir -p "$staging/include/openssl"
cp openssl/include/openssl/*.h "$staging/include/openssl/"

{
    echo "llvm-toolchain-14 $llvm_version"
    echo "zlib $zlib_version"
    echo "openssl $openssl_version"
    echo "wine $wine_version"
} >"$staging/VERSION"
rm -rf "$out"
mv "$staging" "$out"
echo "$out"
