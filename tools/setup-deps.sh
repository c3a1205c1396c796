#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, only those that are missing.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: bash tools/setup-deps.sh [PURPOSE...]   (default: tests)
Installs the Debian packages a purpose needs, only those that are missing (apt-get, as root or
through sudo). Purposes:
  demo      build the library, the tools and the demo
  tests     demo, plus GoogleTest, Google Benchmark, the proxy servers the tests start,
            dpkg-dev and lintian for the package check, doxygen for the API reference, and
            e2fsprogs and mount for the whole-second file system the book's file tests mount
            (as root)
  checks    tests, plus clang and its runtimes for the sanitizer and fuzzing runs, and the
            headers the layout check parses (Wine's C runtime and Windows headers, libc++'s
            headers, and mingw-w64's for the GNU comparison)
  windows   demo, plus the mingw-w64 cross compiler, its zlib, GoogleTest's sources, what
            building OpenSSL's libcrypto needs, and Wine for the 32-bit Windows build
  windows-msvc  demo, plus clang, lld and the LLVM tools in Microsoft mode, libc++'s headers,
            Wine's runtime headers and import libraries, GoogleTest's sources, dpkg-dev (for
            apt-get source), what building libcrypto needs, and Wine, for the Microsoft-ABI
            build
What it changes on the machine, said before it is done: the packages it installs; for
windows, windows-msvc and checks the i386 architecture added to dpkg (for wine32 and libwine-dev:i386);
while it installs, a policy-rc.d that keeps the proxy servers' services from starting
(removed afterwards); those services disabled at boot (the tests start their own proxies).
EOF
}

demo=(g++ cmake ninja-build pkg-config zlib1g-dev libssl-dev)
tests=("${demo[@]}" libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev lintian doxygen
    dante-server microsocks tinyproxy iproute2 e2fsprogs mount)
checks=("${tests[@]}" clang libclang-rt-14-dev libc++-14-dev libwine-dev:i386
    g++-mingw-w64-i686-posix)
windows=("${demo[@]}" g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest make perl wine wine32)
windows_msvc=("${demo[@]}" clang-14 lld-14 llvm-14 clang lld llvm libc++-14-dev libwine-dev:i386
    googletest dpkg-dev xz-utils bzip2 make perl wine wine32)
# The proxy servers' packages bring system services the tests never use (each test starts its
# own proxy on loopback).
proxy_services=(danted microsocks tinyproxy)

[ $# -eq 0 ] && set -- tests
packages=()
for purpose in "$@"; do
    case $purpose in
        -h | --help)
            usage
            exit 0
            ;;
        demo) packages+=("${demo[@]}") ;;
        tests) packages+=("${tests[@]}") ;;
        checks) packages+=("${checks[@]}") ;;
        windows) packages+=("${windows[@]}") ;;
        windows-msvc) packages+=("${windows_msvc[@]}") ;;
        *)
            echo "setup-deps: unknown purpose \"$purpose\" (demo, tests, checks, windows, windows-msvc; --help)" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup-deps ($*): installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 and libwine-dev:i386 are i386 packages.
if printf '%s\n' "${missing[@]}" | grep -qE '^wine32$|:i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup-deps: adding the i386 architecture to dpkg (for wine32)"
    $sudo dpkg --add-architecture i386
fi
# Keep the install from starting the proxy services where nothing else prevents it ...
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    echo "setup-deps: a temporary $policy keeps the new services from starting"
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod +x "$policy"
    trap '$sudo rm -f "$policy"' EXIT
fi
# dpkg may be busy with another installation for a while.
for attempt in 1 2 3 4 5 6; do
    if $sudo apt-get update -q && $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        break
    fi
    [ $attempt -eq 6 ] && exit 1
    echo "setup-deps: apt-get failed (dpkg locked?); trying again in 20 s"
    sleep 20
done
# ... and from starting them at the next boot.
for service in "${proxy_services[@]}"; do
    [ -e "/lib/systemd/system/$service.service" ] || [ -e "/etc/init.d/$service" ] || continue
    echo "setup-deps: disabling the $service service (the tests start their own)"
    if command -v systemctl >/dev/null; then
        # disable works without a running systemd (a container); stop only with one.
        $sudo systemctl disable "$service" >/dev/null 2>&1 || true
        $sudo systemctl stop "$service" >/dev/null 2>&1 || true
    fi
    if [ -e "/etc/init.d/$service" ] && command -v update-rc.d >/dev/null; then
        $sudo update-rc.d "$service" disable >/dev/null 2>&1 || true
    fi
done
