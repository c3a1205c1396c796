#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a separate adapter project
# against it, once with find_package and once with pkg-config.
# Usage: check-install.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR
set -euo pipefail
build=$1 source=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source/tests/install" -B "$scratch/b" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
    -DSAMPLE_ADAPTER_DIR="$source/examples/adapter" >/dev/null
cmake --build "$scratch/b" >/dev/null
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/b/install_check"
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++17 -I"$source/examples/adapter" "$source/tests/install/main.cpp" \
    "$source"/examples/adapter/sample_*.cpp "$scratch/prefix/lib/libzqx_hostpool.a" \
    $(pkg-config --cflags --libs RavuZaduve) \
    -o "$scratch/pc_check"
LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/pc_check"
