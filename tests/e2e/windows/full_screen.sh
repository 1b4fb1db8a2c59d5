#!/bin/bash
# The full-screen saver: it covers the virtual screen, shows the tinted figure in the middle and
# turns it; a key, a click or a pointer movement of more than 4 pixels ends it with 0, smaller
# movements do not.
. "$(dirname "$0")/common.sh"

width=640
height=480

start_full_screen
geometry=$(xdotool getwindowgeometry "$(x_windows_of vellomar.scr | head -n 1)")
grep -q 'Position: 0,0' <<<"$geometry" || fail "window not at the origin: $geometry"
grep -q "Geometry: ${width}x${height}" <<<"$geometry" || fail "window does not cover the screen: $geometry"

# Centred: the brightness of the figure balances around the middle of the screen.
screenshot
centre_of() {
    convert "$shot" -colorspace gray -scale "$1" -depth 16 txt:- |
        awk -F'[,:() ]+' 'NR > 1 { i = ($1 > $2 ? $1 : $2); w = $4; s += w; m += w * (i + 0.5) } END { printf "%.1f", m / s }'
}
x=$(centre_of "${width}x1!")
y=$(centre_of "1x${height}!")
awk -v x="$x" -v y="$y" -v w=$width -v h=$height 'BEGIN { exit !((x - w / 2) ^ 2 < 9 && (y - h / 2) ^ 2 < 9) }' ||
    fail "figure centred at $x,$y instead of $((width / 2)),$((height / 2))"

# Tinted: the white middle of the grey image shows as the tint, about 0.7 in each channel.
middle=$(convert "$shot" -crop 20x20+310+230 +repage -format '%[fx:maxima.r] %[fx:maxima.g] %[fx:maxima.b]' info:)
awk -v m="$middle" 'BEGIN { split(m, c, " "); for (i = 1; i <= 3; i++) if (c[i] < 0.4 || c[i] > 0.95) exit 1 }' ||
    fail "the middle of the figure is not tinted: $middle"

# Turning: with the tint taken out (grey, stretched), a later screenshot differs from the first.
normalised() { convert "$1" -colorspace gray -auto-level "$2"; }
normalised "$shot" "$work/first.png"
turned() {
    sleep 1
    screenshot
    normalised "$shot" "$work/later.png"
    greater "$(compare -metric RMSE "$work/first.png" "$work/later.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')" 0.003
}
wait_until 60 turned || fail "the figure does not turn"

xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "a key: exit status $status, expected 0"
[ -z "$(x_windows_of vellomar.scr)" ] || fail "a key: the window remains"

start_full_screen
xdotool click 1
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "a click: exit status $status, expected 0"

# City-block distance from where the pointer was at the start: 4 does not close, 7 does.
start_full_screen
xdotool mousemove_relative -- 2 2
still_running_after_frames "a movement of 2 and 2 pixels"
xdotool mousemove_relative -- 3 0
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "a further 3 pixels: exit status $status, expected 0"
echo "full screen: covers, centred, tinted, turning; key, click and movement end it"
