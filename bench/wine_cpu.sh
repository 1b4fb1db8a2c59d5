#!/bin/bash
# CPU per second of the full-screen saver at 1920x1080 on one Xvfb, in one run: the native
# `vellomar /s`, then the 64-bit vellomar.scr /s under 64-bit Wine. Wine's share counts every
# process of its prefix (the saver, wineserver, and Wine's services, explorer and device
# processes), found by the WINEPREFIX in their environment. Xvfb is reported apart. A
# measurement for the notes (./build.sh bench), not a test, with the meter of
# tests/e2e/x11/measure_cpu.sh (tests/support/cpu_meter.sh).
#   bench/wine_cpu.sh [NATIVE_BUILD [WINDOWS64_BUILD [SECONDS]]]
set -euo pipefail
native=${1:-build/native}/src/programs/hack/vellomar
scr=${2:-build/windows64}/vellomar.scr
seconds=${3:-20}
# After the first picture.
warm_up=3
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

# shellcheck source-path=SCRIPTDIR source=../tests/support/cpu_meter.sh
. "$(dirname "$0")/../tests/support/cpu_meter.sh"
# shellcheck source-path=SCRIPTDIR source=../tests/support/wine_prefix.sh
. "$(dirname "$0")/../tests/support/wine_prefix.sh"
# Every process of the prefix, one a line.
prefix_processes() {
    local process
    for process in /proc/[0-9]*; do
        grep -qzx "WINEPREFIX=$WINEPREFIX" "$process/environ" 2>/dev/null && echo "${process#/proc/}"
    done
}

# shellcheck source-path=SCRIPTDIR source=../scripts/start-xvfb.sh
. "$(dirname "$0")/../scripts/start-xvfb.sh"
start_xvfb 1920x1080 "$work/xvfb.log"
server_guard=$xvfb_pid
xvfb=$xvfb_pid

echo "making a 64-bit Wine prefix (a minute or two)..." >&2
boot_wine_prefix "$wineserver64" "$wine64" "$work/wineboot.log" 600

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

# The one process (process PID) or every process of the prefix (prefix).
processes() { if [ "$1" = prefix ]; then prefix_processes; else echo "$2"; fi; }

# measure process|prefix COMMAND...: prints "saver_cpu_per_second xvfb_cpu_per_second".
measure() {
    local what=$1 guard pid
    shift
    timeout $((seconds + warm_up + 120)) "$@" >/dev/null 2>&1 &
    guard=$!
    picture_shows || { echo "$*: no picture within two minutes" >&2; return 1; }
    sleep "$warm_up"
    pid=$(children "$guard")
    sample "$xvfb" >"$work/server.before"
    # shellcheck disable=SC2046 # one pid a word
    sample $(processes "$what" "$pid") >"$work/before"
    sleep "$seconds"
    # shellcheck disable=SC2046
    sample $(processes "$what" "$pid") >"$work/after"
    kill -0 "$pid" 2>/dev/null || { echo "$*: ended before the measurement did" >&2; return 1; }
    sample "$xvfb" >"$work/server.after"
    timeout 10 xdotool key Escape
    wait "$guard" || true
    echo "$(cpu_per_second "$work/before" "$work/after" "$seconds")" \
        "$(cpu_per_second "$work/server.before" "$work/server.after" "$seconds")"
}

native_figures=$(measure process "$native" /s)
wine_figures=$(measure prefix "$wine64" "$scr" /s)
echo "$native_figures $wine_figures" | awk -v t="$seconds" '{
    printf "over %d s of /s at 1920x1080 on one Xvfb, CPU seconds per second:\n", t
    printf "  vellomar /s (native)                  %.4f   (Xvfb %.4f)\n", $1, $2
    printf "  64-bit vellomar.scr /s, 64-bit Wine   %.4f   (Xvfb %.4f)\n", $3, $4
    printf "  ratio Wine / native                   %.2f\n", $3 / $1
}'
