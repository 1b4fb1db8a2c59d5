#!/bin/bash
# CPU per second of the full-screen saver at 1920x1080 on one Xvfb, in one run: the native
# `vellomar /s`, then the 64-bit vellomar.scr /s under 64-bit Wine. Wine's share counts every
# process of its prefix (the saver, wineserver, and Wine's services, explorer and device
# processes), found by the WINEPREFIX in their environment. Xvfb is reported apart. A
# measurement for the notes (./build.sh bench), not a test; the approach is that of
# tests/e2e/x11/measure_cpu.sh.
#   bench/wine_cpu.sh [NATIVE_BUILD [WINDOWS64_BUILD [SECONDS]]]
set -euo pipefail
native=${1:-build/native}/src/programs/hack/vellomar
scr=${2:-build/windows64}/vellomar.scr
seconds=${3:-20}
# After the first picture.
warm_up=3
hz=$(getconf CLK_TCK)
wine64=/usr/lib/wine/wine64
wineserver64=/usr/lib/wine/wineserver64
for file in "$native" "$scr" "$wine64" "$wineserver64"; do
    [ -x "$file" ] || [ -f "$file" ] || { echo "missing: $file" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server_guard=""
finish() {
    timeout 60 "$wineserver64" -k 2>/dev/null || true
    [ -z "$server_guard" ] || kill "$server_guard" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# The process that `timeout` runs.
child() { tr -d ' ' <"/proc/$1/task/$1/children"; }
# utime + stime of all the process's threads, in clock ticks; 0 once it has gone.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# "pid ticks" of every process of the prefix.
prefix_ticks() {
    local process
    for process in /proc/[0-9]*; do
        grep -qzx "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null &&
            echo "${process#/proc/} $(ticks "${process#/proc/}")"
    done
}
# The ticks from the first "pid ticks" list to the second, process by process; one that
# started in between counts whole.
prefix_delta() {
    awk 'NR == FNR { before[$1] = $2; next } { total += $2 - ($1 in before ? before[$1] : 0) } END { print total + 0 }' "$1" "$2"
}

# shellcheck source-path=SCRIPTDIR source=../scripts/start-xvfb.sh
. "$(dirname "$0")/../scripts/start-xvfb.sh"
start_xvfb 1920x1080 "$work/xvfb.log"
server_guard=$xvfb_pid
xvfb=$xvfb_pid

echo "making a 64-bit Wine prefix (a minute or two)..." >&2
mkdir -p "$WINEPREFIX"
"$wineserver64" -p
timeout 600 "$wine64" wineboot -i >"$work/wineboot.log" 2>&1

# Waits until the screen shows more than black: the saver's first frames.
picture_shows() {
    local tries
    for tries in $(seq 600); do
        import -window root -depth 8 "$work/screen.png" 2>/dev/null &&
            awk -v m="$(convert "$work/screen.png" -format '%[fx:mean]' info: 2>/dev/null)" 'BEGIN { exit !(m > 0.02) }' &&
            return 0
        sleep 0.2
    done
    return 1
}

# "pid ticks" of the one process (process PID) or of every process of the prefix (prefix).
sample() { if [ "$1" = prefix ]; then prefix_ticks; else echo "$2 $(ticks "$2")"; fi; }

# measure process|prefix COMMAND...: prints "saver_cpu_per_second xvfb_cpu_per_second".
measure() {
    local what=$1 guard pid s0 s1
    shift
    timeout $((seconds + warm_up + 120)) "$@" >/dev/null 2>&1 &
    guard=$!
    picture_shows || { echo "$*: no picture within two minutes" >&2; return 1; }
    sleep "$warm_up"
    pid=$(child "$guard")
    s0=$(ticks "$xvfb")
    sample "$what" "$pid" >"$work/before"
    sleep "$seconds"
    sample "$what" "$pid" >"$work/after"
    kill -0 "$pid" 2>/dev/null || { echo "$*: ended before the measurement did" >&2; return 1; }
    s1=$(ticks "$xvfb")
    timeout 10 xdotool key Escape
    wait "$guard" || true
    echo "$(prefix_delta "$work/before" "$work/after") $s0 $s1" |
        awk -v hz="$hz" -v t="$seconds" '{ printf "%.4f %.4f\n", $1 / hz / t, ($3 - $2) / hz / t }'
}

native_figures=$(measure process "$native" /s)
wine_figures=$(measure prefix "$wine64" "$scr" /s)
echo "$native_figures $wine_figures" | awk -v t="$seconds" '{
    printf "over %d s of /s at 1920x1080 on one Xvfb, CPU seconds per second:\n", t
    printf "  vellomar /s (native)                  %.4f   (Xvfb %.4f)\n", $1, $2
    printf "  64-bit vellomar.scr /s, 64-bit Wine   %.4f   (Xvfb %.4f)\n", $3, $4
    printf "  ratio Wine / native                   %.2f\n", $3 / $1
}'
