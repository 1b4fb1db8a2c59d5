#!/bin/sh
# CPU per second of `vellomar /s` and of x11_clear_and_swap (only clears and swaps every 50 ms),
# each full screen at 1920x1080 on the same Xvfb, one after the other, after a few seconds of
# warm-up. A measurement for the notes, not a test.
#   tests/e2e/x11/measure_cpu.sh BUILD_DIR [SECONDS]
set -eu
build=$1
seconds=${2:-20}
warm_up=3
here=$(dirname "$0")
# shellcheck source-path=SCRIPTDIR source=../../support/cpu_meter.sh
. "$here/../../support/cpu_meter.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
# shellcheck source-path=SCRIPTDIR source=../../../scripts/start-xvfb.sh
. "$here/../../../scripts/start-xvfb.sh"
start_xvfb 1920x1080 "$work/xvfb.log"
xvfb=$xvfb_pid
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# Prints "program_cpu_per_second server_cpu_per_second".
measure() {
    timeout $((seconds + warm_up + 60)) "$@" &
    guard=$!
    sleep 0.5
    pid=$(children "$guard")
    sleep "$warm_up"
    sample "$pid" >"$work/program.before"
    sample "$xvfb" >"$work/server.before"
    sleep "$seconds"
    sample "$pid" >"$work/program.after"
    sample "$xvfb" >"$work/server.after"
    timeout 10 xdotool key Escape
    wait "$guard"
    echo "$(cpu_per_second "$work/program.before" "$work/program.after" "$seconds")" \
        "$(cpu_per_second "$work/server.before" "$work/server.after" "$seconds")"
}

saver=$(measure "$build/src/programs/hack/vellomar" /s)
baseline=$(measure "$build/tests/e2e/x11/x11_clear_and_swap")
echo "$saver $baseline" | awk -v t="$seconds" '{
    printf "over %d s at 1920x1080, CPU seconds per second:\n", t
    printf "  vellomar /s        %.4f   (Xvfb %.4f)\n", $1, $2
    printf "  clear and swap     %.4f   (Xvfb %.4f)\n", $3, $4
    printf "  ratio              %.2f\n", $1 / $3
}'
