#!/usr/bin/env bash
# Runs a host built against an installed tree against that tree's own test trade server and
# checks that it logged in and that the installed logger wrote the log.
# Usage: run-host.sh PREFIX HOST_PROGRAM SCRATCH_DIR   (PREFIX holds bin/)
# ZQX_RUN, when set, is the program that runs both (wine for the Windows build).
set -euo pipefail
read -r -a run <<<"${ZQX_RUN:-}"
prefix=$1 host=$2 dir=$3
sim_program=$prefix/bin/zqx-sim
[ -e "$sim_program" ] || sim_program=$prefix/bin/zqx-sim.exe
rm -rf "$dir"
mkdir -p "$dir"
"${run[@]}" "$sim_program" --account 8800123=pw --key-file "$dir/key.der" --step-ms 0 \
    >"$dir/sim.out" 2>"$dir/sim.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    grep -q '^port ' "$dir/sim.out" 2>/dev/null && break
    kill -0 $sim 2>/dev/null || { cat "$dir/sim.err"; exit 1; }
    sleep 0.1
done
# Wine's console ends the line with CR LF.
port=$(sed -n 's/^port //p' "$dir/sim.out" | tr -d '\r')
[ -n "$port" ] || { echo "run-host: the server did not start"; cat "$dir/sim.err"; exit 1; }
# No library path of our own: the host finds the library through its run path (or the caller's
# LD_LIBRARY_PATH), and the library finds the logger beside itself.
if ! "${run[@]}" "$host" "127.0.0.1:$port" "$dir/key.der" 8800123 pw "$dir" \
    >"$dir/host.out" 2>&1; then
    cat "$dir/host.out" "$dir/sim.err"
    echo "run-host: $host failed"
    exit 1
fi
grep -q "host finished" "$dir/host.out" || { cat "$dir/host.out"; exit 1; }
grep -q " 3072 0|1" "$dir/host.log" || { echo "run-host: the logger wrote no login"; exit 1; }
grep -q "login of account 8800123 accepted" "$dir/sim.err" ||
    { echo "run-host: the server logged no login"; exit 1; }
echo "run-host: $(basename "$host") passed"
