#!/usr/bin/env bash
# Builds the Debian packages with CPack, unpacks them into a scratch root (dpkg -x, no
# installation), builds the example host from the unpacked documentation against the unpacked
# -dev package, and runs it against the unpacked tools. Skipped (77) without dpkg-deb.
# Usage: check-package.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1 scratch=$2
here=$(dirname "$0")
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null ||
    { echo "check-package: skipped, dpkg-deb or dpkg-shlibdeps (dpkg-dev) missing"; exit 77; }
rm -rf "$scratch"
mkdir -p "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/debs" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
count=0
for deb in "$scratch"/debs/*.deb; do
    dpkg -x "$deb" "$scratch/root"
    count=$((count + 1))
done
[ $count -eq 3 ] || { echo "check-package: $count packages, not 3"; ls "$scratch/debs"; exit 1; }
dpkg-deb -f "$scratch"/debs/libravuzaduve-dev_*.deb Depends | grep -q '^libravuzaduve0 (= ' ||
    { echo "check-package: the -dev package does not depend on the library"; exit 1; }
usr=$scratch/root/usr
cmake -S "$usr/share/doc/ravuzaduve/examples/host" -B "$scratch/host" -G Ninja \
    -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/host" >/dev/null
bash "$here/run-host.sh" "$usr" "$scratch/host/zqx-minimal-host" "$scratch/run"
"$usr/bin/zqx-demo" --version >/dev/null
