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

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# The source package needs a deb-src entry; add one beside the binary entries when none exists.
sources=$(apt-cache showsrc openssl 2>/dev/null || true)
if [ -z "$sources" ]; then
    suites=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "mingw-openssl: apt knows no openssl source package; adding deb-src entries for" \
        "$suites in /etc/apt/sources.list.d/zqx-deb-src.sources and running apt-get update" >&2
    $sudo tee /etc/apt/sources.list.d/zqx-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites $suites-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $suites-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    $sudo apt-get update -q >&2
    sources=$(apt-cache showsrc openssl 2>/dev/null || true)
fi

# The newest source version the index offers, and its upstream part (the cache key).
version=$(printf '%s\n' "$sources" | awk '/^Version:/ {print $2}' | sort -V | tail -n 1)
upstream=${version%-*}
upstream=${upstream#*:}
out="$cache_root/openssl-$upstream-i686-w64-mingw32"
if [ -f "$out/lib/libcrypto.a" ] && [ -f "$out/include/openssl/opensslv.h" ]; then
    echo "$out"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Only the upstream tarball is built (the Debian packaging is not needed), so a mirror that lacks
# the .dsc or the Debian changes is good enough: apt's verdict is not final, the checksum is.
apt-get source --download-only -q "openssl=$version" >&2 || true
tarball=$(ls openssl_"$upstream".orig.tar.* 2>/dev/null | head -n 1)
if [ -z "$tarball" ]; then
    echo "mingw-openssl: could not fetch the openssl $upstream source tarball" >&2
    exit 1
fi

# The tarball's sha256 must be the one the signed Sources index lists for this version.
expected=$(printf '%s\n' "$sources" |
    awk -v v="$version" -v f="$tarball" '
        /^$/ {mine=0} /^Version:/ {mine=($2 == v)}
        /^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0}
        mine && on && $3 == f {print $1; exit}')
actual=$(sha256sum "$tarball" | awk '{print $1}')
if [ -z "$expected" ] || [ "$expected" != "$actual" ]; then
    echo "mingw-openssl: $tarball sha256 $actual does not match the index ($expected)" >&2
    exit 1
fi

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
