#!/usr/bin/env bash
# Runs the demo end to end against its embedded simulator and checks its exit status and a few
# of its lines. Usage: check-demo.sh <zqx-demo> <scratch dir>
# ZQX_RUN, when set, is the program that runs the demo (wine for the Windows build).
set -euo pipefail
read -r -a run <<<"${ZQX_RUN:-}"
demo_program=$1
demo() { "${run[@]}" "$demo_program" "$@"; }
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
out="$dir/out.txt"
if ! demo --log "$dir/demo.log" --steps 6 >"$out" 2>&1; then
    cat "$out"
    echo "check-demo: the demo failed"
    exit 1
fi
fail=0
set +e
for want in "log in as 8800123" "close today" "then cancel it" "已撤单" "今日已开仓" \
    "the opening volume or count limit (35)" "  orders (" "  positions (" "  funds (" "投机" \
    "demo finished; log file"; do
    grep -qF -- "$want" "$out" || { echo "check-demo: missing \"$want\""; fail=1; }
done
# The closing line names the log (as the demo's system writes paths).
grep -q "demo finished; log file .*demo.log" "$out" || { echo "check-demo: no log file named"; fail=1; }
# A session shorter than a second shows no progress; its summary (the next line) counts every
# order it sent, by its state.
grep -q "/6 orders" "$out" && { echo "check-demo: progress for a short session"; fail=1; }
summary=$(grep -A1 "a random session of 6 orders" "$out" | tail -n 1)
total=0
for n in $(echo "$summary" | grep -oE '[0-9]+ [a-z]' | grep -oE '^[0-9]+'); do
    total=$((total + n))
done
[ "$total" -eq 6 ] || { echo "check-demo: the summary counts $total of 6 orders: $summary"; fail=1; }
# The log holds the login completion and the stop list the demo saved.
grep -q "3006" "$dir/demo.log" || { echo "check-demo: no stop list in the log"; fail=1; }
[ -s "$dir/zqx-demo-data/hsf_8800123/Pending.dat" ] || { echo "check-demo: no Pending.dat"; fail=1; }
# Quiet runs print only the closing line.
demo --quiet --log "$dir/quiet.log" >"$dir/quiet.txt" 2>&1 || { cat "$dir/quiet.txt"; fail=1; }
[ "$(wc -l <"$dir/quiet.txt")" -eq 1 ] || { echo "check-demo: --quiet printed more"; fail=1; }
# The command line: help on stdout, every bad argument refused with exit 2 and a reason.
demo --help >"$dir/help.txt" 2>&1 && grep -q '^usage: zqx-demo' "$dir/help.txt" ||
    { echo "check-demo: --help"; fail=1; }
for bad in --bogus "--steps=" "--steps 10x" "--steps -1" "--proxy socks5:127.0.0.1:10x80" \
    "--proxy ftp:127.0.0.1:21" "--proxy socks5:localhost:1080" "--server 127.0.0.1:7001" \
    "--version=1"; do
    # shellcheck disable=SC2086
    demo $bad >"$dir/bad.txt" 2>&1
    rc=$?
    [ $rc -eq 2 ] && grep -q "Try 'zqx-demo --help'" "$dir/bad.txt" ||
        { echo "check-demo: \"$bad\" gave $rc"; cat "$dir/bad.txt"; fail=1; }
done
# A proxy nobody listens on: the failure names the proxy and the system's reason, never the
# proxy's password.
demo --log "$dir/proxy.log" --proxy socks5:127.0.0.1:1:user:secret-pw >"$dir/proxy.txt" 2>&1 &&
    { echo "check-demo: a dead proxy worked"; fail=1; }
# (Other systems word the reason their own way.)
refused="Connection refused"
[ ${#run[@]} -gt 0 ] && refused=""
grep -q "proxy: cannot connect to 127.0.0.1:1: $refused" "$dir/proxy.txt" ||
    { echo "check-demo: the proxy failure does not say why"; cat "$dir/proxy.txt"; fail=1; }
grep -q "secret-pw" "$dir/proxy.txt" && { echo "check-demo: the proxy password was printed"; fail=1; }
[ $fail -eq 0 ] && echo "check-demo: passed"
exit $fail
