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
for want in "log in as 8800123" "close today" "then cancel it" "已撤单" "今日已开仓" \
    "  orders (" "  positions (" "  funds (" "demo finished; log file"; do
    grep -qF -- "$want" "$out" || { echo "check-demo: missing \"$want\""; fail=1; }
done
# The closing line names the log (as the demo's system writes paths).
grep -q "demo finished; log file .*demo.log" "$out" || { echo "check-demo: no log file named"; fail=1; }
# The log holds the login completion and the stop list the demo saved.
grep -q "3006" "$dir/demo.log" || { echo "check-demo: no stop list in the log"; fail=1; }
[ -s "$dir/zqx-demo-data/hsf_8800123/Pending.dat" ] || { echo "check-demo: no Pending.dat"; fail=1; }
# Quiet runs print only the closing line.
demo --quiet --log "$dir/quiet.log" >"$dir/quiet.txt" 2>&1 || { cat "$dir/quiet.txt"; fail=1; }
[ "$(wc -l <"$dir/quiet.txt")" -eq 1 ] || { echo "check-demo: --quiet printed more"; fail=1; }
demo --bogus >/dev/null 2>&1 && { echo "check-demo: a bad option was accepted"; fail=1; }
[ $fail -eq 0 ] && echo "check-demo: passed"
exit $fail
