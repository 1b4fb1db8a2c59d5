#!/bin/bash
# The preview inside a window of another program: a child of the saver's class titled "Preview"
# fills the parent's client area, input does not end it, and it ends with 0 when the parent is
# destroyed and when the parent's process ends without destroying it. (A child's drawing into
# another process's window does not show in Wine's screenshots: structure and exit only.)
. "$(dirname "$0")/common.sh"

for ending in destroy exit; do
    start_parent
    start_wine "$scr" /p "$parent_hwnd"
    saver=$started
    until query_parent; [[ $answer == child* ]]; do
        running "$saver" || fail "$ending: the saver ended before its child appeared"
        sleep 0.2
    done
    client=${answer##* client }
    [[ $answer == "child WindowsScreenSaverClass|Preview|$client at 0,0 client $client" ]] ||
        fail "$ending: the child does not fill the parent: $answer"

    parent_window=$(x_windows_of preview_parent.exe | head -n 1)
    [ -n "$parent_window" ] || fail "$ending: the parent has no X window"
    eval "$(xdotool getwindowgeometry --shell "$parent_window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1 key x click 3
    sleep 1
    query_parent
    [[ $answer == child* ]] || fail "$ending: input ended the preview: $answer"
    running "$saver" || fail "$ending: input ended the saver"

    echo "$ending" >&3
    status_of "$saver"; status=$?
    [ "$status" = 0 ] || fail "$ending: exit status $status, expected 0"
    exec 3>&-
    status_of "$parent" >/dev/null
done
echo "preview: fills the parent, ignores input, ends with the parent"
