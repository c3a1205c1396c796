#!/usr/bin/env bash
# Builds the Debian packages with CPack and checks them: lintian finds nothing to complain of,
# no package has maintainer scripts or conffiles (so removing one leaves nothing behind), the
# runtime package has its shlibs and ldconfig trigger, every binary package has a debug-symbol
# package. Then unpacks them into a scratch root (dpkg -x, no installation), builds the example
# host from the unpacked documentation against the unpacked -dev package, and runs it against
# the unpacked tools. Skipped (77) without dpkg-deb, dpkg-shlibdeps or lintian.
# Usage: check-package.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1 scratch=$2
here=$(dirname "$0")
for tool in dpkg-deb dpkg-shlibdeps lintian; do
    command -v $tool >/dev/null ||
        { echo "check-package: skipped, $tool missing (bash tools/setup-deps.sh tests)"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/debs/*.deb)
ddebs=("$scratch"/debs/*.ddeb)
[ ${#debs[@]} -eq 3 ] || { echo "check-package: ${#debs[@]} packages, not 3"; ls "$scratch/debs"; exit 1; }
[ ${#ddebs[@]} -eq 2 ] ||
    { echo "check-package: ${#ddebs[@]} debug packages, not 2"; ls "$scratch/debs"; exit 1; }

# Every tag lintian knows above "info", but one: initial-upload-closes-no-bugs asks a first
# upload to Debian's archive to close its ITP bug; these packages are not uploaded there.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs \
    "${debs[@]}" "${ddebs[@]}" >"$scratch/lintian.log" 2>&1 ||
    { grep -v '^running with root' "$scratch/lintian.log"; echo "check-package: lintian"; exit 1; }

for deb in "${debs[@]}" "${ddebs[@]}"; do
    control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
    for script in preinst postinst prerm postrm conffiles; do
        if grep -qx "./$script" <<<"$control"; then
            echo "check-package: $(basename "$deb") has $script"
            exit 1
        fi
    done
done
runtime=$(ls "$scratch"/debs/libravuzaduve[0-9]*_*.deb)
dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
    { echo "check-package: no ldconfig trigger"; exit 1; }
shlibs=$(dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./shlibs)
grep -q '^libRavuZaduve 0 libravuzaduve0 ' <<<"$shlibs" && grep -q '^libzqlogger 1 libravuzaduve0 ' <<<"$shlibs" ||
    { echo "check-package: shlibs: $shlibs"; exit 1; }
dpkg-deb -f "$scratch"/debs/libravuzaduve-dev_*.deb Depends | grep -q '^libravuzaduve0 (= ' ||
    { echo "check-package: the -dev package does not depend on the library"; exit 1; }

for deb in "${debs[@]}"; do
    dpkg -x "$deb" "$scratch/root"
done
usr=$scratch/root/usr
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
[ -e "$usr/lib/$multiarch/libRavuZaduve.so.0" ] && [ -e "$usr/lib/$multiarch/libzqlogger.so.1" ] ||
    { echo "check-package: the libraries are not in lib/$multiarch"; exit 1; }
for pkg in libravuzaduve0 libravuzaduve-dev ravuzaduve-tools; do
    [ -s "$usr/share/doc/$pkg/copyright" ] || { echo "check-package: $pkg has no copyright"; exit 1; }
done
cmake -S "$usr/share/doc/ravuzaduve/examples/host" -B "$scratch/host" -G Ninja \
    -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/host" >/dev/null
(unset LD_LIBRARY_PATH; bash "$here/run-host.sh" "$usr" "$scratch/host/zqx-minimal-host" "$scratch/run")
"$usr/bin/zqx-demo" --version >/dev/null
