#!/bin/sh
# What a saver that no one sees costs, and how soon it draws once seen again: `vellomar -window`
# (320x200) on Xvfb, shown and then unmapped, and on a headless sway (tests/support/sway.sh, as a
# user of its own), shown and then moved to a workspace that is not shown. The CPU is the
# saver's own, in CPU seconds per second (tests/support/cpu_meter.sh). The time to the next
# frame runs from the request that shows the window again to the next frame: on X11, from
# xdotool windowmap --sync to the first screenshot with the window's centre lit again (the
# server clears it to black when mapped), a bound from above, since a screenshot costs time of
# its own, printed beside it; on sway, from just before swaymsg workspace to the saver's first
# wl_surface.commit after it, read from its protocol log (WAYLAND_DEBUG, whose stamps are the
# real-time clock's microseconds modulo 2^32), with swaymsg's own time beside it, which the
# figure includes. Needs root. A measurement for the notes, not a test.
#   bench/hidden_cpu.sh BUILD_DIR [SECONDS]
default_seconds=20
# shellcheck source-path=SCRIPTDIR source=opening.sh
. "$(dirname "$0")/opening.sh"
warm_up=3
rounds=5

work=$(new_work_folder)
xvfb_pid=""
sway_guard=""
trap 'kill $xvfb_pid $sway_guard 2>/dev/null || true; rm -rf "$work"' EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The CPU seconds per second of the processes in $pids over $seconds.
cpu_of_pids() {
    # shellcheck disable=SC2086 # one pid a word
    sample $pids >"$work/before"
    sleep "$seconds"
    # shellcheck disable=SC2086
    sample $pids >"$work/after"
    cpu_per_second "$work/before" "$work/after" "$seconds"
}

# X11: the own window's centre, lit or black.
x11_lit() {
    import -silent -window "$own" -depth 8 ppm:- 2>/dev/null | tail -c $((320 * 3 * 120)) |
        head -c $((320 * 3 * 40)) | tr -d '\000' | wc -c | awk '{ exit !($1 > 0) }'
}

# shellcheck source-path=SCRIPTDIR source=../scripts/start-xvfb.sh
. "$here/../scripts/start-xvfb.sh"
start_xvfb 1024x768 "$work/xvfb.log"
env -u WAYLAND_DISPLAY "$saver" -window -geometry 320x200 2>>"$work/saver.log" &
pids=$!
until own=$(xdotool search --name 'Vellomar \(additive\)' 2>/dev/null); do sleep 0.2; done
sleep "$warm_up"
x11_shown=$(cpu_of_pids)
xdotool windowunmap --sync "$own"
sleep 1
x11_hidden=$(cpu_of_pids)
x11_times=""
for _ in $(seq "$rounds"); do
    start=$(now_ms)
    xdotool windowmap --sync "$own"
    until x11_lit; do :; done
    x11_times="$x11_times $(($(now_ms) - start))"
    xdotool windowunmap --sync "$own"
    sleep 1
done
xdotool windowmap --sync "$own"
start=$(now_ms)
x11_lit || true
x11_shot=$(($(now_ms) - start))
kill "$pids"
kill "$xvfb_pid"
xvfb_pid=""
unset DISPLAY

# sway, one output of 800x600; the window floats at its centre, 400x200 at (200, 200).
start_sway "$user" "$work" 800x600 1 900
until ls "$work/runtime"/sway-ipc.*.sock >/dev/null 2>&1; do sleep 0.2; done
as_user() {
    runuser -u "$user" -- env XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" \
        SWAYSOCK="$(ls "$work/runtime"/sway-ipc.*.sock | head -n 1)" "$@"
}
now_us() { date +%s%6N; }
# The first commit after the time given, in ms after it, from the saver's protocol log.
first_commit_after() {
    awk -v t="$1" 'BEGIN { s = t % 4294967296 }
        /-> wl_surface@[0-9]+\.commit\(\)/ {
            stamp = $0; sub(/^\[ */, "", stamp); sub(/\].*/, "", stamp); split(stamp, p, ".")
            u = p[1] * 1000 + p[2]
            if (u > s) { printf "%d\n", (u - s) / 1000; exit }
        }' "$work/protocol.log"
}
as_user env WAYLAND_DEBUG=1 "$saver" -window -geometry 400x200 2>"$work/protocol.log" &
guard=$!
sleep "$warm_up"
pids=$(family "$guard" | tail -n +2)
wayland_shown=$(cpu_of_pids)
as_user swaymsg '[app_id=vellomar]' move container to workspace 2 >/dev/null
sleep 1
wayland_hidden=$(cpu_of_pids)
wayland_times=""
for _ in $(seq "$rounds"); do
    as_user swaymsg workspace 1 >/dev/null
    sleep 1
    start=$(now_us)
    as_user swaymsg workspace 2 >/dev/null
    wayland_swaymsg=$((($(now_us) - start) / 1000))
    until frame=$(first_commit_after "$start") && [ -n "$frame" ]; do sleep 0.05; done
    wayland_times="$wayland_times $frame"
done
kill "$guard" 2>/dev/null || true
kill "$(cat "$work/sway.pid")"
wait "$sway_guard" 2>/dev/null || true
sway_guard=""

echo "$seconds|$x11_shown|$x11_hidden|$x11_times|$x11_shot|$wayland_shown|$wayland_hidden|$wayland_times|$wayland_swaymsg" |
    awk -F'|' '{
        printf "vellomar -window, the saver'"'"'s CPU seconds per second over %d s:\n", $1
        printf "  X11 (Xvfb)            shown %.4f   unmapped %.4f\n", $2, $3
        printf "  Wayland (sway)        shown %.4f   on a workspace not shown %.4f\n", $6, $7
        printf "shown again to the next frame, ms, each round:\n"
        printf "  X11 (windowmap)      %s   (a screenshot, which each includes, takes about %d)\n", $4, $5
        printf "  Wayland (workspace)  %s   (swaymsg, which each includes, took %d in the last)\n", $8, $9
    }'
