#!/bin/sh
# What the idle watch (vellomar --idle) costs while it waits, and how soon the saver draws once
# the user is idle. The CPU is the watch's own over SECONDS of waiting (an idle time of an hour,
# so nothing shows), on Xvfb (IDLETIME) and on a headless sway (tests/support/sway.sh, as a user
# of its own; org_kde_kwin_idle), in CPU seconds per second (tests/support/cpu_meter.sh). The time
# to the first frame, on Xvfb with an idle time of 2 s: from a key (xdotool), which starts the idle
# period, to the first screenshot of the screen's middle that differs from the one before, less the 2 s: the time
# from the idle event to the saver's first frame, bounded from above by the screenshot's own time,
# printed beside it. On a headless mutter (tests/support/mutter.sh, as a user of its own), whose
# idle time comes from its D-Bus idle monitor: the CPU while the watch waits, then the time from
# SIGTERM to the watch's end with mutter stopped (SIGSTOP, every thread), once while the watch
# waits and once while its first call to mutter is in flight (started with mutter stopped, and
# without WAYLAND_DISPLAY, so that it tries no Wayland round trip first), with the exit status.
# Needs root. A measurement for the notes, not a test.
#   bench/idle_watch.sh BUILD_DIR [SECONDS]
default_seconds=60
# shellcheck source-path=SCRIPTDIR source=opening.sh
. "$(dirname "$0")/opening.sh"
rounds=5
idle=2

work=$(new_work_folder)
mkdir -m 700 "$work/x11-runtime"
xvfb_pid=""
sway_guard=""
mutter_pid=""
mutter_guard=""
watch=""
# A stopped mutter takes SIGKILL alone.
cleanup() {
    [ -z "$mutter_pid" ] || kill -KILL "$mutter_pid"
    kill $watch $xvfb_pid $sway_guard $mutter_guard 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The CPU seconds per second of the watch $1 over $seconds; a pid that is not the watch would
# read as a process that costs nothing.
cpu_of() {
    [ "$(cat "/proc/$1/comm" 2>/dev/null)" = vellomar-idle ] || { echo "no watch at pid $1" >&2; exit 1; }
    sample "$1" >"$work/before"
    sleep "$seconds"
    sample "$1" >"$work/after"
    [ -s "$work/after" ] || { echo "the watch ended while it was measured" >&2; exit 1; }
    cpu_per_second "$work/before" "$work/after" "$seconds"
}

# The middle of the screen. A saver that ends leaves its last picture there (the root window has
# no background to repaint), so a new saver's first frame is a picture that differs from it.
shot() { import -silent -window root -crop 256x256+384+256 -depth 8 ppm:- 2>/dev/null; }

# shellcheck source-path=SCRIPTDIR source=../scripts/start-xvfb.sh
. "$here/../scripts/start-xvfb.sh"
start_xvfb 1024x768 "$work/xvfb.log"
env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/x11-runtime" "$saver" --idle 3600 2>>"$work/watch.log" &
watch=$!
sleep 1
x11_cpu=$(cpu_of "$watch")
kill "$watch"
wait "$watch" 2>/dev/null || true

env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/x11-runtime" "$saver" --idle "$idle" 2>>"$work/watch.log" &
watch=$!
times=""
for _ in $(seq "$rounds"); do
    # Keys end the saver of the round before; the last key starts the idle period.
    while [ -n "$(children "$watch")" ]; do
        xdotool key a
        sleep 0.5
    done
    start=$(now_ms)
    xdotool key a
    shot >"$work/before.ppm"
    until ! shot | cmp -s - "$work/before.ppm"; do :; done
    times="$times $(($(now_ms) - start - idle * 1000))"
done
start=$(now_ms)
shot >/dev/null
shot_ms=$(($(now_ms) - start))
kill "$watch"
wait "$watch" 2>/dev/null || true
watch=""
kill "$xvfb_pid"
xvfb_pid=""
unset DISPLAY

start_sway "$user" "$work" 800x600 1 900
runuser -u "$user" -- env XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" \
    "$saver" --idle 3600 2>>"$work/watch.log" &
guard=$!
sleep 1
watch=$(family "$guard" | tail -n 1)
wayland_cpu=$(cpu_of "$watch")
kill "$watch" 2>/dev/null || true
wait "$guard" 2>/dev/null || true
watch=""
kill "$(cat "$work/sway.pid")"
wait "$sway_guard" 2>/dev/null || true
sway_guard=""

gnome_user=vellomar-idle-e2e
system_user "$gnome_user"
gnome="$work/gnome"
mkdir -m 755 "$gnome"
timeout 900 sh "$support/mutter.sh" "$gnome_user" "$gnome" mutter --headless --wayland --no-x11 \
    --virtual-monitor 640x480 >"$work/mutter.log" 2>&1 &
mutter_guard=$!
until [ -s "$gnome/bus" ] && [ -s "$gnome/mutter.pid" ] && ls "$gnome/runtime"/wayland-? >/dev/null 2>&1; do
    sleep 0.2
done
mutter_pid=$(cat "$gnome/mutter.pid")
bus=$(cat "$gnome/bus")
as_gnome_user() {
    runuser -u "$gnome_user" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$gnome/runtime" \
        DBUS_SESSION_BUS_ADDRESS="$bus" "$@"
}
# Mutter puts its monitor on the bus after its socket.
until as_gnome_user busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
    GetNameOwner s org.gnome.Mutter.IdleMonitor >/dev/null 2>&1; do sleep 0.2; done

# Stops mutter and returns once every thread of it has stopped (the state after the name's ")").
thread_states() { for t in /proc/"$1"/task/*/stat; do sed 's/.*) //; s/ .*//' "$t"; done; }
stop_mutter() {
    kill -STOP "$mutter_pid"
    until [ -z "$(thread_states "$mutter_pid" | grep -v '^T$')" ]; do sleep 0.01; done
}
# The watch's pid among $1 and its descendants, once it has started and blocks SIGTERM, which its
# loop then reads.
watch_of() {
    until pid=$(for p in $(family "$1"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = vellomar-idle ] && echo "$p"; done | head -n 1) &&
        [ -n "$pid" ] && [ $((0x$(awk '/^SigBlk/ { print $2 }' "/proc/$pid/status") & 0x4000)) -ne 0 ]; do
        sleep 0.05
    done
    echo "$pid"
}
# Sets $ended to the milliseconds from SIGTERM to the end of the watch $1 under its runuser $2,
# with its status.
end_time() {
    start=$(now_ms)
    kill -TERM "$1"
    status=0
    wait "$2" || status=$?
    ended="$(($(now_ms) - start)) ms, status $status"
}

as_gnome_user WAYLAND_DISPLAY=wayland-0 "$saver" --idle 3600 2>>"$work/watch.log" &
guard=$!
watch=$(watch_of "$guard")
gnome_cpu=$(cpu_of "$watch")
stop_mutter
end_time "$watch" "$guard"
waiting_end=$ended
as_gnome_user "$saver" --idle 3600 2>>"$work/watch.log" &
guard=$!
watch=$(watch_of "$guard")
end_time "$watch" "$guard"
calling_end=$ended
watch=""
kill -KILL "$mutter_pid"
mutter_pid=""
wait "$mutter_guard" 2>/dev/null || true
mutter_guard=""

echo "$seconds|$x11_cpu|$wayland_cpu|$gnome_cpu|$times|$shot_ms|$waiting_end|$calling_end" |
    awk -F'|' '{
        printf "vellomar --idle, the watch'"'"'s CPU seconds per second over %d s of waiting (goal <= 0.001):\n", $1
        printf "  X11 (Xvfb, IDLETIME)              %.4f\n", $2
        printf "  Wayland (sway, org_kde_kwin_idle) %.4f\n", $3
        printf "  GNOME (mutter, D-Bus IdleMonitor) %.4f\n", $4
        printf "idle event to the saver'"'"'s first frame on Xvfb, ms, each round (one screenshot takes about):\n"
        printf "  %s   (%d)\n", $5, $6
        printf "SIGTERM to the watch'"'"'s end with mutter stopped (SIGSTOP):\n"
        printf "  while the watch waits                       %s\n", $7
        printf "  while its first call to mutter is in flight %s\n", $8
    }'
