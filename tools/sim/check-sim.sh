#!/usr/bin/env bash
# zqx-sim as a program: its command line, a warning without accounts, the reason it cannot
# listen, and serving on with standard input closed. Usage: check-sim.sh ZQX_SIM SCRATCH_DIR
set -uo pipefail
case ${1:-} in
    -h | --help)
        echo "usage: check-sim.sh ZQX_SIM SCRATCH_DIR   (runs zqx-sim's command-line checks in SCRATCH_DIR)"
        exit 0
        ;;
    -*)
        echo "check-sim: unknown option \"$1\" (--help)" >&2
        exit 2
        ;;
esac
[ $# -eq 2 ] || { echo "check-sim: needs ZQX_SIM and SCRATCH_DIR (--help)" >&2; exit 2; }
sim=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
fail=0
"$sim" --help >"$dir/help.txt" 2>"$dir/help.err" && grep -q '^usage: zqx-sim' "$dir/help.txt" &&
    [ ! -s "$dir/help.err" ] || { echo "check-sim: --help"; fail=1; }
"$sim" --version | grep -qE '^zqx-sim [0-9]+\.[0-9]+\.[0-9]+$' || { echo "check-sim: --version"; fail=1; }
for bad in "--step-ms -1" "--port 10x80" "--port=" "--seed x" "--account nopassword" "--bogus" \
    "--port" "stray"; do
    # shellcheck disable=SC2086
    "$sim" $bad --key-file "$dir/k.der" >"$dir/bad.txt" 2>&1
    rc=$?
    [ $rc -eq 2 ] && grep -q "Try 'zqx-sim --help'" "$dir/bad.txt" ||
        { echo "check-sim: \"$bad\" gave $rc"; cat "$dir/bad.txt"; fail=1; }
done
# Started in the background with no accounts: it warns, and keeps serving although its
# standard input is empty.
"$sim" --key-file "$dir/k.der" --step-ms 0 </dev/null >"$dir/first.out" 2>"$dir/first.err" &
first=$!
for _ in $(seq 100); do
    grep -q '^port ' "$dir/first.out" && break
    sleep 0.1
done
port=$(sed -n 's/^port //p' "$dir/first.out")
grep -q "no --account given" "$dir/first.err" || { echo "check-sim: no warning"; fail=1; }
# The port is taken: the second one says why it cannot listen.
"$sim" --account a=b --port "$port" --key-file "$dir/k2.der" >/dev/null 2>"$dir/second.err"
[ $? -eq 1 ] && grep -q "cannot listen on 127.0.0.1:$port: Address already in use" "$dir/second.err" ||
    { echo "check-sim: no reason for the taken port"; cat "$dir/second.err"; fail=1; }
kill -0 $first 2>/dev/null || { echo "check-sim: it stopped on its own"; fail=1; }
kill -TERM $first
wait $first || { echo "check-sim: SIGTERM did not end it cleanly"; fail=1; }
[ $fail -eq 0 ] && echo "check-sim: passed"
exit $fail
