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
# The port a server started in the background prints once it listens (waits up to 10 s).
port_of() {
    for _ in $(seq 100); do
        grep -q '^port ' "$1" && break
        sleep 0.1
    done
    sed -n 's/^port //p' "$1"
}
"$sim" --help >"$dir/help.txt" 2>"$dir/help.err" && grep -q '^usage: zqx-sim' "$dir/help.txt" &&
    [ ! -s "$dir/help.err" ] || { echo "check-sim: --help"; fail=1; }
"$sim" --version | grep -qE '^zqx-sim [0-9]+\.[0-9]+\.[0-9]+$' || { echo "check-sim: --version"; fail=1; }
for bad in "--step-ms -1" "--port 10x80" "--port=" "--seed x" "--account nopassword" "--bogus" \
    "--port" "stray" "--fault bogus" "--fault-connections 0" "--slow-answer-ms x" \
    "--split-sends 0" "--split-sends 8:x" "--on-request 6012" "--on-request x=drop" \
    "--on-request 6012=explode" "--on-request 0=drop"; do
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
port=$(port_of "$dir/first.out")
grep -q "no --account given" "$dir/first.err" || { echo "check-sim: no warning"; fail=1; }
# The port is taken: the second one says why it cannot listen.
"$sim" --account a=b --port "$port" --key-file "$dir/k2.der" >/dev/null 2>"$dir/second.err"
[ $? -eq 1 ] && grep -q "cannot listen on 127.0.0.1:$port: Address already in use" "$dir/second.err" ||
    { echo "check-sim: no reason for the taken port"; cat "$dir/second.err"; fail=1; }
kill -0 $first 2>/dev/null || { echo "check-sim: it stopped on its own"; fail=1; }
# A scripted fault from the command line: the connection ends right after the accept, so a
# read sees the end at once, and only the first connection gets it.
"$sim" --account a=b --key-file "$dir/k3.der" --step-ms 0 --fault close-on-accept \
    --fault-connections 1 --on-request any=garbage </dev/null >"$dir/third.out" 2>"$dir/third.err" &
third=$!
port3=$(port_of "$dir/third.out")
if exec 3<>"/dev/tcp/127.0.0.1/$port3"; then
    timeout 5 cat <&3 >/dev/null || { echo "check-sim: the faulty connection stayed open"; fail=1; }
    exec 3>&-
else
    echo "check-sim: cannot connect to the faulty server"
    fail=1
fi
if exec 4<>"/dev/tcp/127.0.0.1/$port3"; then
    # The next one behaves: it waits for the opening block instead of closing.
    timeout 0.5 cat <&4 >/dev/null
    [ $? -eq 124 ] || { echo "check-sim: the fault outlived --fault-connections"; fail=1; }
    exec 4>&-
fi
kill -TERM $third
wait $third || { echo "check-sim: the faulty server did not end cleanly"; fail=1; }
kill -TERM $first
wait $first || { echo "check-sim: SIGTERM did not end it cleanly"; fail=1; }
[ $fail -eq 0 ] && echo "check-sim: passed"
exit $fail
