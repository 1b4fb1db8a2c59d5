#!/bin/bash
# vellomar.scr on three monitors of mixed sizes, one of them left of the primary (Xorg's dummy
# driver, tests/e2e/monitors/three_monitors.sh): Windows reports them and the virtual screen at
# (-1280, 0) 4224x1224; /s covers every monitor, with the figure in the middle of the virtual
# screen, and a key ends it with 0; the preview runs in a parent on the left monitor, at negative
# coordinates, and ends with it.
. "$(dirname "$0")/common.sh"

# The monitors in the server's coordinates, WxH+X+Y, and the primary's corner there: Windows puts
# that corner at 0,0.
monitors=(1920x1080+1280+0 1280x1024+0+200 1024x768+3200+0)
primary_x=1280
primary_y=0

report=$(timeout 120 wine "$programs/monitors.exe" </dev/null 2>>"$work/wine.log" | tr -d '\r' | sort)
expected=$(printf '%s\n' "monitor -1280 200 1280 1024" "monitor 0 0 1920 1080 primary" "monitor 1920 0 1024 768" \
    "virtual -1280 0 4224 1224" | sort)
[ "$report" = "$expected" ] || fail "Windows does not see the three monitors: $report"

magenta_in() { convert "$1" -crop "$2" +repage -fill black +opaque '#ff00ff' -format '%[fx:maxima]' info:; }

# True when no pixel of the root window's magenta shows in any monitor of the last screenshot.
monitors_covered() {
    local monitor
    for monitor in "${monitors[@]}"; do
        greater "$(magenta_in "$shot" "$monitor")" 0 && return 1
    done
    return 0
}
covered_and_drawn() {
    screenshot
    monitors_covered && greater "$(convert "$shot" -colorspace gray -format '%[fx:maxima]' info:)" 0.2
}

# The centre of the saver's figure in the last screenshot, "X Y" in the server's coordinates.
figure_centre() { convert "$shot" ppm:- | "${VELLOMAR_FIGURE_CENTRE:?}"; }

within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }

# 1. Full screen over all three monitors; a key ends it.
xdotool mousemove $((primary_x + 960)) $((primary_y + 540))
start_wine "$scr" /s
saver=$started
wait_until 1800 covered_and_drawn || fail "full screen: the monitors are not covered by a picture"
running "$saver" || fail "full screen: the saver ended by itself"
read -r centre_x centre_y <<<"$(figure_centre)"
# The virtual screen's middle, 4224x1224 from the server's 0,0, within 3 % of its size.
within "$centre_x" 2112 127 && within "$centre_y" 612 37 ||
    fail "full screen: the figure's centre is at $centre_x,$centre_y, not in the middle of the virtual screen (2112,612)"
echo "full screen: $shot covers the monitors, the figure's centre at $centre_x,$centre_y"
xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "full screen: after a key the exit status is $status, expected 0"

# 2. The preview in a parent on the left monitor: its corner at (-1000, 400) in Windows, which is
# (280, 400) in the server.
start_parent at -1000 400
start_wine "$scr" /p "$parent_hwnd"
saver=$started
until ask_parent query; [[ $answer == child* ]]; do
    running "$saver" || fail "preview: the saver ended before its child appeared"
    sleep 0.2
done
client=${answer##* client }
[[ $answer == "child WindowsScreenSaverClass|Preview|$client at 0,0 client $client" ]] ||
    fail "preview: the child does not fill the parent: $answer"
parent_window=$(x_windows_of preview_parent.exe | head -n 1)
[[ $parent_window =~ ^[0-9]+$ ]] || fail "preview: the parent has no X window"
eval "$(xdotool getwindowgeometry --shell "$parent_window")" || fail "preview: no geometry of the parent"
[ "$X" = 280 ] && [ "$Y" = 400 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1224 ] ||
    fail "preview: the parent is at ${WIDTH}x${HEIGHT}+$X+$Y, not on the left monitor at 280,400"
ask_parent handled
[ "$answer" = handled ] || fail "preview: the child does not repaint: '$answer'"
running "$saver" || fail "preview: the saver ended"
echo destroy >&3
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "preview: after its parent went the exit status is $status, expected 0"
exec 3>&-
status_of "$parent" >/dev/null
echo "three monitors: reported, covered with the figure in the middle, a key ends it, the preview on the left monitor"
