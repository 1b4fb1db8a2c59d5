#!/bin/bash
# The refused switches and handles end the saver with -1 (status 255), show nothing and leave no
# window: Wine reports Windows 10 here, the newer family, so the change-password switch is
# refused too.
. "$(dirname "$0")/common.sh"

# A window that existed and is gone: the preview parent's, after it was destroyed.
start_parent
dead=$parent_hwnd
echo destroy >&3
exec 3>&-
status_of "$parent" >/dev/null || fail "the preview parent did not end"

# label | command tail given to wine, one word per argument
cases=(
    "/x|/x"
    "/?|/?"
    "/p 0|/p 0"
    "/p x|/p x"
    "/p:1234|/p:1234"
    "/p with a dead handle|/p $dead"
    "empty tail|"
    "/c|/c"
    "/c:1234|/c:1234"
    "/a on the newer family|/a"
)
for case in "${cases[@]}"; do
    label=${case%%|*}
    read -r -a arguments <<<"${case#*|}"
    run_wine "$scr" "${arguments[@]}"
    status=$?
    [ "$status" = 255 ] || fail "$label: exit status $status, expected 255"
    [ -z "$(x_windows_of vellomar.scr)" ] || fail "$label: a window of the saver remains"
done

# A byte of 0x80 or above where the switch letter belongs, given byte for byte: "vellomar" /é
# with é as 0xE9 of the ANSI code page.
run_wine "$programs/run_raw.exe" "$(windows_path "$scr")" 2276656c6c6f6d617222202fe9
status=$?
[ "$status" = 255 ] || fail "byte 0xE9: exit status $status, expected 255"
[ -z "$(x_windows_of vellomar.scr)" ] || fail "byte 0xE9: a window of the saver remains"
echo "all refused with 255"
