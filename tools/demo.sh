#!/usr/bin/env bash
# Builds the library, its tools and the demo (everything `cmake --install build` installs) and
# runs the demo host. Usage: bash tools/demo.sh [demo options]
set -euo pipefail
case ${1:-} in
    -h | --help)
        cat <<'EOF'
usage: bash tools/demo.sh [DEMO OPTIONS]
Installs what building needs (tools/setup-deps.sh demo: Debian packages only), builds the
library, the logger, zqx-sim and zqx-demo into build/ and runs zqx-demo with the options given
(its log goes to build/zqx-demo.log). The demo's own options, among them:
  --steps N                  a longer random session of N orders after the scripted one
  --quiet                    print only the closing line (and any failure)
  --proxy KIND:HOST:PORT[:USER:PASSWORD]   log in through a proxy (socks4, socks5, http)
  --server HOST:PORT --key-file DER --account ID --password PW   another trade server
All of them: build/examples/zqx-demo --help, once built.
EOF
        exit 0
        ;;
esac
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target RavuZaduve zqlogger zqx-sim zqx-demo zqx_man_pages
exec build/examples/zqx-demo --log build/zqx-demo.log "$@"
