#!/usr/bin/env bash
# Runs the demo end to end against its embedded simulator and checks its exit status and a few
# of its lines. Usage: check-demo.sh <zqx-demo> <scratch dir>
set -euo pipefail
demo=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
out="$dir/out.txt"
if ! "$demo" --log "$dir/demo.log" --steps 6 >"$out" 2>&1; then
    cat "$out"
    echo "check-demo: the demo failed"
    exit 1
fi
fail=0
for want in "log in as 8800123" "close today" "then cancel it" "已撤单" "今日已开仓" \
    "  orders (" "  positions (" "  funds (" "demo finished; log file $dir/demo.log"; do
    grep -qF -- "$want" "$out" || { echo "check-demo: missing \"$want\""; fail=1; }
done
# The log holds the login completion and the stop list the demo saved.
grep -q "3006" "$dir/demo.log" || { echo "check-demo: no stop list in the log"; fail=1; }
[ -s "$dir/zqx-demo-data/hsf_8800123/Pending.dat" ] || { echo "check-demo: no Pending.dat"; fail=1; }
# Quiet runs print only the closing line.
"$demo" --quiet --log "$dir/quiet.log" >"$dir/quiet.txt" 2>&1 || { cat "$dir/quiet.txt"; fail=1; }
[ "$(wc -l <"$dir/quiet.txt")" -eq 1 ] || { echo "check-demo: --quiet printed more"; fail=1; }
"$demo" --bogus >/dev/null 2>&1 && { echo "check-demo: a bad option was accepted"; fail=1; }
[ $fail -eq 0 ] && echo "check-demo: passed"
exit $fail
