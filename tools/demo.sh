#!/usr/bin/env bash
# Builds the library and runs the demo host. Usage: bash tools/demo.sh [demo options]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target zqx-demo
exec build/examples/zqx-demo --log build/zqx-demo.log "$@"
