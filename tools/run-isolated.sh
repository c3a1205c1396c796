#!/usr/bin/env bash
# Runs a command in a private network namespace where only loopback exists, when we are root and
# the system allows it; otherwise runs it as it is. The tests' proxies and servers then can
# neither reach nor be reached from outside. Usage: bash tools/run-isolated.sh COMMAND [ARGS...]
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
