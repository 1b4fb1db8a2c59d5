#!/bin/sh
# CPU per second of `vellomar /s` full screen at 1920x1080 in the same run: the X11 build on Xvfb,
# then the Wayland build on a headless sway (tests/support/sway.sh) as a user of its own, each
# after a few seconds of warm-up. The saver's own CPU (on Wayland its supervisor and the child of
# the one output) is counted apart from the server's or compositor's. A measurement for the
# notes, not a test. Needs root, to run sway as that user.
#   tests/e2e/wayland/measure_cpu.sh BUILD_DIR [SECONDS]
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-20}
warm_up=3
user=vellomar-wl-e2e
saver="$build/src/programs/hack/vellomar"
here=$(dirname "$0")
support=$here/../../support
# shellcheck source-path=SCRIPTDIR source=../../support/cpu_meter.sh
. "$support/cpu_meter.sh"
# shellcheck source-path=SCRIPTDIR source=../../support/start-sway.sh
. "$support/start-sway.sh"

# Prints "saver_cpu_per_second server_cpu_per_second" for the saver started by "$@" (under
# timeout), with the server's pid in $server.
measure() {
    timeout $((seconds + warm_up + 60)) "$@" 2>>"$work/saver.log" &
    guard=$!
    sleep "$warm_up"
    pids=$(family "$guard" | tail -n +2)
    # shellcheck disable=SC2086 # one pid a word
    sample $pids >"$work/saver.before"
    sample "$server" >"$work/server.before"
    sleep "$seconds"
    # shellcheck disable=SC2086
    sample $pids >"$work/saver.after"
    sample "$server" >"$work/server.after"
    kill "$guard"
    { wait "$guard" || true; } 2>/dev/null
    echo "$(cpu_per_second "$work/saver.before" "$work/saver.after" "$seconds")" \
        "$(cpu_per_second "$work/server.before" "$work/server.after" "$seconds")"
}

work=$(mktemp -d)
chmod 755 "$work"
trap 'kill $xvfb_guard $sway_guard 2>/dev/null; rm -rf "$work"' EXIT
xvfb_guard=""
sway_guard=""

# X11 first, on an Xvfb of its own.
# shellcheck source-path=SCRIPTDIR source=../../../scripts/start-xvfb.sh
. "$here/../../../scripts/start-xvfb.sh"
start_xvfb 1920x1080 "$work/xvfb.log"
xvfb_guard=$xvfb_pid
server=$xvfb_pid
x11=$(measure env -u WAYLAND_DISPLAY DISPLAY="$DISPLAY" "$saver" /s)
kill "$xvfb_guard"
unset DISPLAY

# Wayland: sway headless with one output of 1920x1080, as the user.
start_sway "$user" "$work" 1920x1080 1 600
server=$(cat "$work/sway.pid")
wayland=$(measure runuser -u "$user" -- env XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" "$saver" /s)
kill "$server"
wait "$sway_guard" 2>/dev/null || true

echo "$x11 $wayland" | awk -v t="$seconds" '{
    printf "over %d s at 1920x1080, CPU seconds per second:\n", t
    printf "  vellomar /s on X11 (Xvfb)               %.4f   (Xvfb %.4f)\n", $1, $2
    printf "  vellomar /s on Wayland (headless sway)  %.4f   (sway %.4f)\n", $3, $4
    printf "  Wayland / X11, the saver alone          %.2f\n", $3 / $1
}'
