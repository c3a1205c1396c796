#!/usr/bin/env bash
# Runs a command in a private network namespace where only loopback exists, when we are root and
# the system allows it; otherwise runs it as it is. The tests' proxies and servers then can
# neither reach nor be reached from outside. Usage: bash tools/run-isolated.sh COMMAND [ARGS...]
set -euo pipefail
case ${1:-} in
    -h | --help)
        cat <<'EOF'
usage: bash tools/run-isolated.sh [--] COMMAND [ARGS...]
Runs COMMAND in a private network namespace that has only loopback (as root, where unshare is
allowed); otherwise runs it as it is. Changes nothing on the machine.
EOF
        exit 0
        ;;
    --) shift ;;
    -*)
        echo "run-isolated: unknown option \"$1\" (--help; -- before a command that starts with -)" >&2
        exit 2
        ;;
    "")
        echo "run-isolated: no command (--help)" >&2
        exit 2
        ;;
esac
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
