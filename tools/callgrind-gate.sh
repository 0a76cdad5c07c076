#!/usr/bin/env bash
# The instruction-count gate: runs each fixed job of work_gate once under callgrind and compares its count
# with bench/gate/baseline.txt. More than 10% above the baseline fails; more than 10% below asks for the
# baseline to be lowered (run with --update to write the counts measured now).
#   bash tools/callgrind-gate.sh [BUILD_DIR] [--update]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
update=${2:-}
gate=$build/bench/gate/work_gate
baseline=bench/gate/baseline.txt
command -v valgrind >/dev/null || { echo "callgrind gate: valgrind is not installed"; exit 1; }
[ -x "$gate" ] || cmake --build "$build" --target work_gate >/dev/null

count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$gate" "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

failed=0
if [ "$update" = "--update" ]; then
    : > "$baseline.new"
fi
while read -r name expected; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    measured=$(count "$name")
    [ -n "$measured" ] || { echo "$name: no count (did the job fail?)"; failed=1; continue; }
    ratio=$(awk -v m="$measured" -v e="$expected" 'BEGIN { printf "%.3f", m / e }')
    verdict=ok
    if awk -v r="$ratio" 'BEGIN { exit !(r > 1.10) }'; then
        verdict="FAILED (more than 10% above the baseline)"
        failed=1
    elif awk -v r="$ratio" 'BEGIN { exit !(r < 0.90) }'; then
        verdict="ok, well below the baseline: lower it with --update"
    fi
    printf '%-24s %14s instructions, baseline %14s, ratio %s  %s\n' "$name" "$measured" "$expected" "$ratio" "$verdict"
    [ "$update" = "--update" ] && echo "$name $measured" >> "$baseline.new"
done < "$baseline"
if [ "$update" = "--update" ]; then
    { grep '^#' "$baseline"; cat "$baseline.new"; } > "$baseline.tmp" && mv "$baseline.tmp" "$baseline"
    rm -f "$baseline.new"
    echo "baseline written to $baseline"
    exit 0
fi
exit $failed
