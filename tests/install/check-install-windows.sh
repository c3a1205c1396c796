#!/usr/bin/env bash
# The Windows build installed into a scratch prefix: an adapter and a host of their own built
# against the installed DLL with the same toolchain (find_package), run under Wine against the
# installed test trade server. Usage: check-install-windows.sh BUILD_DIR TOOLCHAIN SCRATCH_DIR
# ZQX_RUN is the program that runs them (wine); WINEPATH gets the installed bin/.
set -euo pipefail
build=$1 toolchain=$2 scratch=$3
here=$(dirname "$0")
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
examples=$prefix/share/doc/ravuzaduve/examples
objdump=$(command -v i686-w64-mingw32-objdump)
# What a host ships from bin/: stripped DLLs with a version resource, the license and notices.
for dll in RavuZaduve.dll zqlogger.dll; do
    [ -e "$prefix/bin/$dll" ] || { echo "check-install-windows: no bin/$dll"; exit 1; }
    ! "$objdump" -h "$prefix/bin/$dll" | grep -q '\.debug_' ||
        { echo "check-install-windows: $dll carries debug information"; exit 1; }
    strings -el "$prefix/bin/$dll" | grep -qx "$(sed -n 's/^#define ZQX_VERSION_TEXT "\(.*\)"/\1/p' \
        "$prefix/include/RavuZaduve/ZqxVersion.h")" ||
        { echo "check-install-windows: $dll has no version resource"; exit 1; }
done
for f in LICENSE THIRD-PARTY-NOTICES.md; do
    [ -s "$prefix/bin/$f" ] || { echo "check-install-windows: no bin/$f"; exit 1; }
done
# The host builds with the toolchain file the folder carries, and finds the library by the
# folder alone.
installed_toolchain=$prefix/lib/cmake/RavuZaduve/$(basename "$toolchain")
[ -e "$installed_toolchain" ] && toolchain=$installed_toolchain
# The programs carry their C++ runtime, as the library does: only system DLLs and the
# installed ones are needed to run them.
cmake -S "$here" -B "$scratch/cmake" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLES_DIR="$examples" \
    -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
cmake --build "$scratch/cmake" >/dev/null
# They import the library's DLL, not a copy of its objects.
imports=$("$objdump" -p "$scratch/cmake/minimal_host.exe" | grep "DLL Name")
grep -q "DLL Name: RavuZaduve.dll" <<<"$imports" ||
    { echo "check-install-windows: the host does not import RavuZaduve.dll"; exit 1; }
# The plain functions of our own have C linkage: the same names in every build.
exports=$("$objdump" -p "$prefix/bin/RavuZaduve.dll")
for name in ZqxCreatePool ZqxDestroyPool ZqxGetVersion; do
    grep -qE "\] $name\$" <<<"$exports" ||
        { echo "check-install-windows: $name is not exported with C linkage"; exit 1; }
done
export WINEPATH="Z:$prefix/bin"
read -r -a run <<<"${ZQX_RUN:-}"
"${run[@]}" "$scratch/cmake/install_check.exe"
bash "$here/run-host.sh" "$prefix" "$scratch/cmake/minimal_host.exe" "$scratch/run-cmake"
bash "$here/run-host.sh" "$prefix" "$scratch/cmake/quickstart.exe" "$scratch/run-quickstart"
