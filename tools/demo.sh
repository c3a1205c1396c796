#!/usr/bin/env bash
# Builds the library, its tools and the demo (everything `cmake --install build` installs) and
# runs the demo host. Usage: bash tools/demo.sh [demo options]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target RavuZaduve zqlogger zqx-sim zqx-demo
exec build/examples/zqx-demo --log build/zqx-demo.log "$@"
