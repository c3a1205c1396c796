#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds an adapter and a host from that tree
# only, once with find_package and once with pkg-config, and runs the hosts against the
# installed test trade server. Usage: check-install.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -euo pipefail
build=$1 source=$2 scratch=$3
here=$(dirname "$0")
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
examples=$prefix/share/doc/ravuzaduve/examples
# lib/ or lib/<multiarch>, as the build was configured.
libdir=$(dirname "$(find "$prefix" -name 'libRavuZaduve.so.0' | head -n 1)")
[ -e "$libdir/libzqlogger.so.1" ] || { echo "check-install: no logger beside the library"; exit 1; }
# The API reference goes with the guides whenever the build made it.
[ ! -e "$build/docs/html/index.html" ] || [ -e "$prefix/share/doc/ravuzaduve/html/index.html" ] ||
    { echo "check-install: the API reference is not installed"; exit 1; }
for f in LICENSE THIRD-PARTY-NOTICES.md; do
    [ -s "$prefix/share/doc/ravuzaduve/$f" ] || { echo "check-install: $f not installed"; exit 1; }
done

# The plain functions of our own have C linkage: the same names in every build.
library=$(find "$prefix" -name 'libRavuZaduve.so*' -type f | head -n 1)
exports=$(nm -D --defined-only "$library")
for name in ZqxCreatePool ZqxDestroyPool ZqxGetVersion; do
    grep -qE " T $name\$" <<<"$exports" ||
        { echo "check-install: $name is not exported with C linkage"; exit 1; }
done

cmake -S "$here" -B "$scratch/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DEXAMPLES_DIR="$examples" >/dev/null
cmake --build "$scratch/cmake" >/dev/null
# With no library path set: the build's run path leads to the library, the library to the
# logger beside it.
(unset LD_LIBRARY_PATH; "$scratch/cmake/install_check" &&
    bash "$here/run-host.sh" "$prefix" "$scratch/cmake/minimal_host" "$scratch/run-cmake" &&
    bash "$here/run-host.sh" "$prefix" "$scratch/cmake/quickstart" "$scratch/run-quickstart")

# pkg-config: one name, one library, the pool helpers included.
# These programs have no run path: the library path finds the library.
export PKG_CONFIG_PATH=$libdir/pkgconfig LD_LIBRARY_PATH=$libdir
flags=$(pkg-config --cflags RavuZaduve)
libs=$(pkg-config --libs RavuZaduve)
[ "$(pkg-config --modversion RavuZaduve)" = "$(sed -n 's/^#define ZQX_VERSION_TEXT "\(.*\)"/\1/p' \
    "$prefix/include/RavuZaduve/ZqxVersion.h")" ] || { echo "check-install: .pc version"; exit 1; }
mkdir -p "$scratch/pc"
for src in "$examples"/adapter/sample_*.cpp; do
    # shellcheck disable=SC2086
    c++ -std=c++17 $flags -I"$examples/adapter" -c "$src" -o "$scratch/pc/$(basename "$src").o" &
done
wait
# shellcheck disable=SC2086
c++ -std=c++17 $flags -I"$examples/adapter" "$here/main.cpp" "$scratch"/pc/*.o $libs \
    -o "$scratch/pc/install_check"
# shellcheck disable=SC2086
c++ -std=c++17 $flags -I"$examples/adapter" "$examples/host/minimal_host.cpp" "$scratch"/pc/*.o \
    $libs -pthread -o "$scratch/pc/minimal_host"
"$scratch/pc/install_check"
bash "$here/run-host.sh" "$prefix" "$scratch/pc/minimal_host" "$scratch/run-pc"
