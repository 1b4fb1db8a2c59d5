#!/bin/sh
# Runs every fuzz target of build/fuzz for SECONDS each (default 60), one after the other, over a
# fresh copy of its corpus: what a run finds stays in build/fuzz/run/, never in fuzz/corpus/.
# Prints the executions per target and in total; exits 1 when a target crashed or broke a
# property (the input is kept in build/fuzz/run/<target>/artifacts/).
#   fuzz/run.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=$(cat build/fuzz/fuzz/targets)
total=0
failed=""
printf '%-16s %12s %10s\n' target executions exec/s
for target in $targets; do
    work=build/fuzz/run/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp fuzz/corpus/"$target"/* "$work/corpus/"
    status=0
    build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    runs=${runs:-0}
    total=$((total + runs))
    printf '%-16s %12d %10d\n' "$target" "$runs" $((runs / seconds))
    if [ "$status" -ne 0 ]; then
        failed="$failed $target"
        grep -E 'property broken|ERROR|SUMMARY' "$work/log" >&2 || true
    fi
done
printf '%-16s %12d\n' total "$total"
if [ -n "$failed" ]; then
    echo "failed:$failed (inputs in build/fuzz/run/<target>/artifacts/)" >&2
    exit 1
fi
