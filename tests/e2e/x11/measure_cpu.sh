#!/bin/sh
# CPU per second of `vellomar /s` and of x11_clear_and_swap (only clears and swaps every 50 ms),
# each full screen at 1920x1080 on the same Xvfb, one after the other, after a few seconds of
# warm-up. A measurement for the notes, not a test.
#   tests/e2e/x11/measure_cpu.sh BUILD_DIR [SECONDS]
set -eu
build=$1
seconds=${2:-20}
warm_up=3
hz=$(getconf CLK_TCK)

# The process that `timeout` runs.
child() { tr -d ' ' <"/proc/$1/task/$1/children"; }
# utime + stime of all the process's threads, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
trap 'exit 1' INT TERM
# shellcheck source-path=SCRIPTDIR source=../../../scripts/start-xvfb.sh
. "$(dirname "$0")/../../../scripts/start-xvfb.sh"
start_xvfb 1920x1080 "$log"
xvfb=$xvfb_pid
trap 'kill "$xvfb" 2>/dev/null; rm -f "$log"' EXIT

# Prints "program_cpu_per_second server_cpu_per_second".
measure() {
    timeout $((seconds + warm_up + 60)) "$@" &
    guard=$!
    sleep 0.5
    pid=$(child "$guard")
    sleep "$warm_up"
    p0=$(ticks "$pid"); s0=$(ticks "$xvfb")
    sleep "$seconds"
    p1=$(ticks "$pid"); s1=$(ticks "$xvfb")
    timeout 10 xdotool key Escape
    wait "$guard"
    echo "$p0 $p1 $s0 $s1" | awk -v hz="$hz" -v t="$seconds" '{ printf "%.4f %.4f\n", ($2 - $1) / hz / t, ($4 - $3) / hz / t }'
}

saver=$(measure "$build/src/programs/hack/vellomar" /s)
baseline=$(measure "$build/tests/e2e/x11/x11_clear_and_swap")
echo "$saver $baseline" | awk -v t="$seconds" '{
    printf "over %d s at 1920x1080, CPU seconds per second:\n", t
    printf "  vellomar /s        %.4f   (Xvfb %.4f)\n", $1, $2
    printf "  clear and swap     %.4f   (Xvfb %.4f)\n", $3, $4
    printf "  ratio              %.2f\n", $1 / $3
}'
