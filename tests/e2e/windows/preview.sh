#!/bin/bash
# The preview inside a window of another program: a child of the saver's class titled "Preview"
# fills the parent's client area, input does not end it, and it ends with 0 when the parent is
# destroyed and when the parent's process ends without destroying it; in a parent whose client
# area is empty it runs without a fault and ends with 0 with it. (A child's drawing into another
# process's window does not show in Wine's screenshots, so the parent's "handled" stands for the
# frames drawn after the input: see programs/preview_parent.cpp.)
. "$(dirname "$0")/common.sh"

# Waits for the saver's child in the parent; the parent's answer stays in $answer.
wait_for_child() {
    until ask_parent query; [[ $answer == child* ]]; do
        running "$saver" || fail "$1: the saver ended before its child appeared"
        sleep 0.2
    done
}

# The parent goes as $1 says; the saver must end with 0.
end_with_parent() {
    echo "$1" >&3
    status_of "$saver"; status=$?
    [ "$status" = 0 ] || fail "$1: exit status $status, expected 0"
    exec 3>&-
    status_of "$parent" >/dev/null
}

for ending in destroy exit; do
    start_parent
    start_wine "$scr" /p "$parent_hwnd"
    saver=$started
    wait_for_child "$ending"
    client=${answer##* client }
    [[ $answer == "child WindowsScreenSaverClass|Preview|$client at 0,0 client $client" ]] ||
        fail "$ending: the child does not fill the parent: $answer"

    parent_window=$(x_windows_of preview_parent.exe | head -n 1)
    [[ $parent_window =~ ^[0-9]+$ ]] || fail "$ending: the parent has no X window"
    geometry=$(xdotool getwindowgeometry --shell "$parent_window") || fail "$ending: no geometry of the parent"
    eval "$geometry"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1 key x click 3 ||
        fail "$ending: xdotool could not send the input"
    ask_parent handled
    [ "$answer" = handled ] || fail "$ending: after the input the child answers '$answer'"
    running "$saver" || fail "$ending: input ended the saver"
    end_with_parent "$ending"
done

start_parent zero
start_wine "$scr" /p "$parent_hwnd"
saver=$started
wait_for_child "zero size"
[ "$answer" = "child WindowsScreenSaverClass|Preview|0x0 at 0,0 client 0x0" ] ||
    fail "zero size: the child does not take the parent's empty client area: $answer"
ask_parent handled
[ "$answer" = handled ] || fail "zero size: the child answers '$answer'"
running "$saver" || fail "zero size: the saver ended"
end_with_parent destroy
echo "preview: fills the parent, ignores input, ends with the parent, runs in an empty parent"
