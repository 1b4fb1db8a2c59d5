#!/bin/sh
# A soak of the native saver: `vellomar /s` full screen on an Xvfb of 1920x1080 for MINUTES
# (default 60), its resident memory, CPU time and thread count sampled every 10 s into a CSV and
# drawn by gnuplot. Usage: scripts/soak.sh [MINUTES] [OUT_DIR]   (OUT_DIR defaults to out/soak)
# Writes OUT_DIR/soak.csv and OUT_DIR/soak.png and prints the figures. Not part of the tests.
set -eu
cd "$(dirname "$0")/.."
minutes=${1:-60}
out=${2:-out/soak}
interval=10
saver=${VELLOMAR:-build/native/src/programs/hack/vellomar}

case $minutes in '' | *[!0-9]*) echo "usage: $0 [MINUTES] [OUT_DIR]" >&2; exit 2 ;; esac
scripts/setup.sh soak
if [ ! -x "$saver" ]; then
    cmake --preset native >/dev/null
    cmake --build --preset native --target vellomar
fi
mkdir -p "$out"
csv=$out/soak.csv

. scripts/start-xvfb.sh
start_xvfb 1920x1080 "$out/xvfb.log"
saver_pid=""
finish() {
    [ -n "$saver_pid" ] && kill "$saver_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
}
trap finish EXIT
trap 'exit 1' INT TERM

"$saver" /s &
saver_pid=$!

ticks_per_second=$(getconf CLK_TCK)
# Fields of /proc/PID/stat after the command name: utime and stime are the 12th and 13th.
cpu_ticks() { sed 's/.*) //' "/proc/$saver_pid/stat" | awk '{ print $12 + $13 }'; }
status_field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$saver_pid/status"; }

echo "seconds,rss_kib,threads,cpu_seconds,cpu_per_second" >"$csv"
start=$(date +%s)
previous_ticks=0
previous_time=$start
samples=$((minutes * 60 / interval))
i=1
while [ "$i" -le "$samples" ]; do
    sleep "$interval"
    if ! kill -0 "$saver_pid" 2>/dev/null; then
        echo "soak: vellomar ended after $(( $(date +%s) - start )) s" >&2
        exit 1
    fi
    now=$(date +%s)
    ticks=$(cpu_ticks)
    awk -v t="$((now - start))" -v rss="$(status_field VmRSS)" -v threads="$(status_field Threads)" \
        -v ticks="$ticks" -v dticks="$((ticks - previous_ticks))" -v dt="$((now - previous_time))" \
        -v hz="$ticks_per_second" \
        'BEGIN { printf "%d,%d,%d,%.2f,%s\n", t, rss, threads, ticks / hz, (dt > 0 ? sprintf("%.3f", dticks / hz / dt) : "") }' >>"$csv"
    previous_ticks=$ticks
    previous_time=$now
    i=$((i + 1))
done

gnuplot <<EOF
set terminal pngcairo size 1000,700 font ",10"
set output "$out/soak.png"
set datafile separator ","
set multiplot layout 2,1 title "vellomar /s, 1920x1080 on Xvfb: sampled every ${interval} s"
set xlabel "minutes"
set autoscale xfix
set ylabel "resident memory (MiB)"
set grid
plot "$csv" every ::1 using (\$1/60):(\$2/1024) with lines lw 2 title "resident memory"
set ylabel "CPU seconds per second"
set y2label "threads"
set y2tics
set y2range [0:16]
set yrange [0:*]
plot "$csv" every ::1 using (\$1/60):5 with lines lw 2 title "CPU per second", \
     "$csv" every ::1 using (\$1/60):3 axes x1y2 with steps title "threads (right axis)"
unset multiplot
EOF

# The figures: memory from the first minute on, threads, CPU per second early and late.
awk -F, -v interval="$interval" 'NR == 1 { next }
    $1 >= 60 && base == "" { base = $2 }
    { last = $2; if (min_threads == "" || $3 < min_threads) min_threads = $3; if ($3 > max_threads) max_threads = $3 }
    $5 != "" && $1 <= 600 { early += $5; n_early++ }
    $5 != "" { cpu[++n] = $5 }
    END {
        for (i = n - 59; i <= n; i++) if (i >= 1) { late += cpu[i]; n_late++ }
        printf "resident memory: %.1f MiB at 1 min, %.1f MiB at the end, growth %d KiB\n", base / 1024, last / 1024, last - base
        printf "threads: %d to %d\n", min_threads, max_threads
        printf "CPU per second: %.3f over the first 10 min, %.3f over the last 10 min\n", early / n_early, late / n_late
    }' "$csv"
echo "$out/soak.csv $out/soak.png"
