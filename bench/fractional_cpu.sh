#!/bin/sh
# What `vellomar /s` costs on KWin (tests/support/kwin.sh: the virtual backend, QPainter, two
# outputs of 1920x1080 in surface coordinates, as a user of its own) at the scales 1, 1.5 and 2:
# 1920x1080, 2880x1620 and 3840x2160 pixels an output. At 1.5 the saver draws the outputs' pixels
# through the fractional scale and the viewporter; 2 is what it drew at 1.5 while it read only
# wl_output's integer scale (rounded up to 2). The CPU is that of the saver's processes (the
# supervisor and its children), in CPU seconds per second (tests/support/cpu_meter.sh); the
# frames are the frame callbacks asked in that time, counted in the protocol log (WAYLAND_DEBUG,
# whose writing costs a little of that CPU). On a loaded machine the saver gets what share of the
# cores it can: the CPU a frame tells the cost more steadily than the CPU a second. Needs root. A
# measurement for the notes, not a test.
#   bench/fractional_cpu.sh BUILD_DIR [SECONDS]
default_seconds=20
# shellcheck source-path=SCRIPTDIR source=opening.sh
. "$(dirname "$0")/opening.sh"
warm_up=5
guard=""
kwin_guard=""
work=""
trap 'kill $guard $kwin_guard 2>/dev/null || true; [ -z "$work" ] || rm -rf "$work"' EXIT

frames() { grep -c -- '-> wl_surface@[0-9]*\.frame(' "$work/saver.log" || true; }

# One row: SCALE, then the saver's CPU seconds per second and the frames in all.
measure() {
    work=$(new_work_folder)
    timeout 900 "$support/kwin.sh" "$user" "$work" 2 1920 1080 "$1" >"$work/kwin.log" 2>&1 &
    kwin_guard=$!
    until [ -S "$work/runtime/wayland-1" ] && [ -s "$work/kwin.pid" ]; do sleep 0.2; done
    runuser -u "$user" -- env XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=wayland-1 WAYLAND_DEBUG=1 \
        "$saver" /s >"$work/saver.log" 2>&1 &
    guard=$!
    sleep "$warm_up"
    pids=$(family "$guard")
    # shellcheck disable=SC2086 # one pid a word
    sample $pids >"$work/before"
    first=$(frames)
    sleep "$seconds"
    # shellcheck disable=SC2086
    sample $pids >"$work/after"
    last=$(frames)
    echo "$1 $(cpu_per_second "$work/before" "$work/after" "$seconds") $((last - first))"
    kill "$(children "$guard")" 2>/dev/null || kill "$guard"
    wait "$guard" 2>/dev/null || true
    guard=""
    kill "$(cat "$work/kwin.pid")"
    wait "$kwin_guard" 2>/dev/null || true
    kwin_guard=""
    rm -rf "$work"
    work=""
}

{
    measure 1
    measure 1.5
    measure 2
} | awk -v seconds="$seconds" '
    BEGIN { printf "vellomar /s on KWin, two outputs of 1920x1080 in surface coordinates, over %d s:\n", seconds }
    { printf "  scale %-4s %5dx%-5d pixels an output   CPU %.4f s/s   %5.1f frames a second in all   %5.1f ms CPU a frame\n",
             $1, 1920 * $1, 1080 * $1, $2, $3 / seconds, ($3 > 0 ? 1000 * $2 * seconds / $3 : 0) }'
