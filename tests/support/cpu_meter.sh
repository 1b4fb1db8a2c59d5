# shellcheck shell=sh
# Sourced by the CPU measurements (tests/e2e/x11/measure_cpu.sh, tests/e2e/wayland/measure_cpu.sh,
# bench/wine_cpu.sh), which count what processes spend between two samples:
#     children PID      the processes that PID started, one a line (for `timeout`, the program)
#     family PID        PID and all its descendants, one a line
#     sample PID...     "pid ticks" a line for each process that still runs: the user and system
#                       time of all its threads, in clock ticks
#     cpu_per_second BEFORE AFTER SECONDS
#                       the CPU seconds per second spent from the sample in the file BEFORE to the
#                       one in AFTER, SECONDS apart, to four places; a process that started in
#                       between counts whole
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep . || true; }

family() {
    echo "$1"
    for child in $(children "$1"); do
        family "$child"
    done
}

sample() {
    for process in "$@"; do
        awk -v pid="$process" '{ print pid, $14 + $15 }' "/proc/$process/stat" 2>/dev/null || true
    done
}

cpu_per_second() {
    awk -v hz="$(getconf CLK_TCK)" -v seconds="$3" '
        FILENAME == ARGV[1] { before[$1] = $2; next }
        { ticks += $2 - ($1 in before ? before[$1] : 0) }
        END { printf "%.4f\n", ticks / hz / seconds }' "$1" "$2"
}
