#!/usr/bin/env bash
# The demo against zqx-sim running as a program of its own: login with the key file the server
# wrote, the scripted session, the closing line. Usage: check-demo-sim.sh <zqx-demo> <zqx-sim> <dir>
# ZQX_RUN, when set, is the program that runs both (wine for the Windows build).
set -euo pipefail
read -r -a run <<<"${ZQX_RUN:-}"
demo=$1 sim=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
"${run[@]}" "$sim" --account 8800123=pw --key-file key.der --quiet \
    </dev/null >sim.out 2>sim.err &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 300); do
    grep -q '^port ' sim.out 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/^port \([0-9]*\).*/\1/p' sim.out)
[ -n "$port" ] || { echo "check-demo-sim: the server did not start"; cat sim.err; exit 1; }
if ! "${run[@]}" "$demo" --server "127.0.0.1:$port" --key-file key.der --account 8800123 \
    --password pw --log demo.log >out.txt 2>&1; then
    cat out.txt
    echo "check-demo-sim: the demo failed"
    exit 1
fi
grep -q "demo finished; log file" out.txt || { echo "check-demo-sim: no closing line"; exit 1; }
echo "check-demo-sim: passed"
