#!/bin/bash
# A second full-screen start while the saver runs ends at once with 0; the first runs on.
. "$(dirname "$0")/common.sh"

start_full_screen
run_wine "$scr" /s
status=$?
[ "$status" = 0 ] || fail "the second start: exit status $status, expected 0"
still_running_after_frames "after the second start"
[ "$(x_windows_of vellomar.scr | wc -l)" = 1 ] || fail "not exactly one saver window"

xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "the first saver: exit status $status, expected 0"
echo "the second start gave way to the first"
