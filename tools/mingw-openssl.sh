#!/usr/bin/env bash
# Builds OpenSSL's libcrypto for i686-w64-mingw32 from Debian's openssl source package and
# caches it outside the checkout, one folder per version. Prints the folder (include/, lib/).
# Usage: bash tools/mingw-openssl.sh            (cache: $ZQX_MINGW_CACHE or ~/.cache/ravuzaduve)
set -euo pipefail
case ${1:-} in
    "") ;;
    -h | --help)
        cat <<'EOF'
usage: bash tools/mingw-openssl.sh
Builds OpenSSL's libcrypto for i686-w64-mingw32 from the upstream tarball of Debian's openssl
source package (its sha256 checked against the signed Sources index) and prints the folder
that holds include/ and lib/. Cached per version in $ZQX_MINGW_CACHE (default
~/.cache/ravuzaduve); a cached build is printed at once.
What it changes on the machine: when apt knows no source package of openssl, it adds the file
/etc/apt/sources.list.d/zqx-deb-src.sources (deb-src entries for the system's Debian suites)
and runs apt-get update; it says so before it does. Takes no options.
EOF
        exit 0
        ;;
    *)
        echo "mingw-openssl: unknown option \"$1\" (--help)" >&2
        exit 2
        ;;
esac

cache_root=${ZQX_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravuzaduve}
prefix=i686-w64-mingw32-
jobs=$(nproc)

. "$(dirname "$0")/debian-source.sh"
sources=$(debian_source_index openssl)

# The newest source version the index offers, and its upstream part (the cache key).
version=$(printf '%s\n' "$sources" | debian_source_newest)
upstream=$(debian_upstream "$version")
out="$cache_root/openssl-$upstream-i686-w64-mingw32"
if [ -f "$out/lib/libcrypto.a" ] && [ -f "$out/include/openssl/opensslv.h" ]; then
    echo "$out"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
tarball=$(debian_source_tarball openssl "$version" "$sources")

mkdir src
tar -xf "$tarball" -C src --strip-components=1
cd src
# Only libcrypto is needed: no shared objects, tests or assembler.
./Configure mingw --cross-compile-prefix="$prefix" no-shared no-asm no-tests \
    --prefix=/ >&2
make -j "$jobs" build_generated >&2
make -j "$jobs" libcrypto.a >&2

staging="$out.tmp.$$"
rm -rf "$staging"
mkdir -p "$staging/lib" "$staging/include/openssl"
cp libcrypto.a "$staging/lib/"
cp include/openssl/*.h "$staging/include/openssl/"
echo "$version" >"$staging/VERSION"
rm -rf "$out"
mv "$staging" "$out"
echo "$out"
