#!/bin/bash
# vellomar-setup.exe, a 32-bit installer that carries both savers.
#   installer.sh         on 64-bit Windows (the shared prefix): the 64-bit saver goes into the
#                        real System32, none into SysWOW64; its welcome page shows the saver's
#                        picture; installing over version 1.0 (made here from its script, kept
#                        in installer-1.0/) takes 1.0's copy out of SysWOW64 and keeps the saver
#                        chosen before 1.0 for the uninstaller.
#   installer.sh win32   on 32-bit Windows (a 32-bit prefix of its own): the 32-bit saver goes
#                        into System32; the upgrade from 1.0 as well.
# In both, the saver becomes the current one (and runs, on 64-bit Windows); the uninstaller (/S,
# as Programs and Features runs it) removes it from every place any version put it and puts back
# the saver chosen before: a saver that was set, none when none was, and not over one chosen since.
. "$(dirname "$0")/common.sh"

setup=${VELLOMAR_SETUP:?}
version=${VELLOMAR_VERSION:?}
scr64=${VELLOMAR_SCR64:?}
# The 64-bit build's own exit_code.exe, to start the installed 64-bit saver.
launcher64=$(dirname "$scr64")/e2e/exit_code.exe
side_bitmap=${VELLOMAR_SIDE_BITMAP:?}
here=$(dirname "$(readlink -f "$0")")
if [ ! -f "$setup" ]; then
    echo "skipped: $setup is not built; build it with: cmake --build --preset windows --target installer"
    exit "$skip_code"
fi

headers=$(i686-w64-mingw32-objdump -p "$setup")
grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || fail "the installer is not a 32-bit program"

if [ "${1:-}" = win32 ]; then
    # A 32-bit Windows of its own, with its own wineserver, on the shared display.
    export WINEPREFIX=$work/prefix32 WINEARCH=win32
    end_prefix() { timeout 60 wineserver -k </dev/null >/dev/null 2>&1; }
    trap 'end_prefix; finish' EXIT
    # Making the prefix under qemu has once ended with "could not load kernel32.dll" on a busy
    # machine; once, after a boot that reported success, the installer could not start (status
    # 53, the low byte of STATUS_DLL_NOT_FOUND), and the emulated boot's programs crash now and
    # then. So a prefix counts as made when it also holds its DLLs, and a second, fresh attempt is
    # made before that counts as a failure.
    # shellcheck source-path=SCRIPTDIR source=../../support/wine_prefix.sh
    . "$here/../../support/wine_prefix.sh"
    make_prefix() {
        end_prefix
        rm -rf "$WINEPREFIX"
        # About a minute, a few under load; a hung boot is given up for the second attempt.
        boot_wine_prefix wineserver wine "$work/wine.log" 600 && prefix_complete
    }
    # Every DLL of 32-bit Wine has its file in the prefix, but the three of .NET, which come
    # only with Mono (left out by WINEDLLOVERRIDES).
    prefix_complete() {
        local missing
        missing=$(comm -23 \
            <(find /usr/lib/i386-linux-gnu/wine/i386-windows -name '*.dll' -printf '%f\n' |
                grep -vx 'fusion.dll\|mscorwks.dll\|diasymreader.dll' | sort) \
            <(find "$WINEPREFIX/drive_c" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | sort -u))
        [ -z "$missing" ] || { echo "the prefix lacks $(wc -l <<<"$missing") DLLs, such as $(head -n 1 <<<"$missing")"; return 1; }
    }
    make_prefix || make_prefix || fail "the 32-bit prefix could not be made"
    # No debugger on a crash, as in the shared prefix.
    timeout 120 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f \
        </dev/null >>"$work/wine.log" 2>&1
    [ ! -e "$WINEPREFIX/drive_c/windows/syswow64" ] || fail "the prefix is not a 32-bit Windows"
    expected_saver=$scr
    loader=wine
    system32=$WINEPREFIX/drive_c/windows/system32
    places=("$system32/vellomar.scr")
else
    expected_saver=$scr64
    loader=/usr/lib/wine/wine64
    system32=$WINEPREFIX/drive_c/windows/system32
    wow64=$WINEPREFIX/drive_c/windows/syswow64
    places=("$system32/vellomar.scr" "$wow64/vellomar.scr")
fi
installed=$system32/vellomar.scr
installed_name='C:\windows\system32\vellomar.scr'
saver_1_0_name='C:\windows\SysWOW64\vellomar.scr'
[ -n "${wow64:-}" ] || saver_1_0_name=$installed_name

desktop='HKCU\Control Panel\Desktop'
# A 32-bit installer writes to the 32-bit view of HKLM\Software.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellomar'
previous='C:\windows\system32\previous.scr'

# The registry through reg.exe of the system's own kind: on 64-bit Windows the 64-bit one, which
# runs natively where a 32-bit one runs under qemu, some seconds a call; /reg:32 reads the view
# that the 32-bit installer writes.
# "TYPE DATA" of a registry value, nothing when it is absent (reg's status 1). A query that fails
# otherwise (a timeout, Wine's loader lost) is asked again, and says so in the value read, so that
# it is not taken for an absent value.
reg_value() {
    local out status attempt
    for attempt in 1 2 3; do
        out=$(timeout 120 "$loader" reg query "$1" /v "$2" "${@:3}" </dev/null 2>>"$work/reg.log")
        status=$?
        case $status in
        0) tr -d '\r' <<<"$out" | awk -F '    ' -v name="$2" '$2 == name { print $3 " " $4 }'; return ;;
        1) return ;;
        esac
        echo "reg query $1 /v $2: status $status (attempt $attempt)" >>"$work/reg.log"
    done
    echo "(reg query failed with status $status)"
}
reg_set() { timeout 120 "$loader" reg add "$desktop" /v "$1" /d "$2" /f </dev/null >>"$work/reg.log" 2>&1 || fail "reg add $1"; }
reg_unset() { timeout 120 "$loader" reg delete "$desktop" /v "$1" /f </dev/null >>"$work/reg.log" 2>&1; }
expect_value() {
    local label=$1 key=$2 name=$3 expected=$4 actual
    actual=$(reg_value "$key" "$name" /reg:32)
    [ "$actual" = "$expected" ] || fail "$label: $name is \"$actual\", expected \"$expected\""
}
# Windows compares paths without regard to case.
expect_path() {
    local label=$1 key=$2 name=$3 expected=$4 actual
    actual=$(reg_value "$key" "$name" /reg:32)
    [ "${actual,,}" = "${expected,,}" ] || fail "$label: $name is \"$actual\", expected \"$expected\""
}

install() {
    run_wine "$setup" /S; local status=$?
    [ "$status" = 0 ] || fail "$1: the installer ended with $status"
    cmp -s "$installed" "$expected_saver" || fail "$1: System32 does not hold $expected_saver"
    [ -z "${wow64:-}" ] || [ ! -e "$wow64/vellomar.scr" ] || fail "$1: a vellomar.scr is in SysWOW64"
    expect_path "$1" "$desktop" SCRNSAVE.EXE "REG_SZ $installed_name"
    expect_value "$1" "$desktop" ScreenSaveActive "REG_SZ 1"
    expect_value "$1" "$uninstall_key" DisplayVersion "REG_SZ $version"
}

# Runs the quiet uninstall command as registered. The uninstaller hands over to a copy of itself
# and returns at once; the copy deletes the uninstall key last.
uninstall() {
    local command program place
    command=$(reg_value "$uninstall_key" QuietUninstallString /reg:32)
    command=${command#REG_SZ }
    program=$(sed -n 's/^"\(.*\)" \/S$/\1/p' <<<"$command")
    [ -n "$program" ] || fail "$1: the quiet uninstall command is \"$command\""
    run_wine "$program" /S || fail "$1: the uninstaller ended with $?"
    wait_until 600 eval '[ -z "$(reg_value "$uninstall_key" DisplayName /reg:32)" ]' ||
        fail "$1: the uninstall key remains"
    for place in "${places[@]}"; do
        [ ! -e "$place" ] || fail "$1: $place remains"
    done
    [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/Vellomar" ] && [ ! -e "$WINEPREFIX/drive_c/Program Files/Vellomar" ] ||
        fail "$1: the uninstaller's folder remains"
}

# 1. Over a chosen saver that is switched off.
reg_set SCRNSAVE.EXE "$previous"
reg_set ScreenSaveActive 0
install "over a saver"
expect_value "over a saver" "$uninstall_key" DisplayName "REG_SZ Vellomar (additive)"
expect_path "over a saver" "$uninstall_key" DisplayIcon "REG_SZ $installed_name,0"
[ -n "$(reg_value "$uninstall_key" Publisher /reg:32)" ] || fail "no publisher"
uninstaller=$(reg_value "$uninstall_key" UninstallString /reg:32)
expect_path "over a saver" "$uninstall_key" QuietUninstallString "${uninstaller} /S"

# Started by the name that SCRNSAVE.EXE gives, by a program of the system's own kind: on 64-bit
# Windows a 32-bit one would be led to SysWOW64. On 32-bit Windows no folder is redirected, so
# the name and the file checked above say all; there the saver is not run, since in a prefix
# wholly under qemu Wine ends it with an X error (BadWindow on its own window) in about one run
# of four, with its windows managed or not.
if [ "${1:-}" != win32 ]; then
    pointer_to 320 240
    start_reported "$loader" "$launcher64" "$installed_name" /s
    saver=$started
    wait_until 600 screen_not_black || {
        running "$saver" || fail "the installed saver ended without a picture"
        fail "the installed saver shows no picture"
    }
    xdotool key x
    status_of "$saver"; status=$?
    [ "$status" = 0 ] || fail "the installed saver, a key: exit status $status, expected 0"
fi

uninstall "over a saver"
expect_value "over a saver, uninstalled" "$desktop" SCRNSAVE.EXE "REG_SZ $previous"
expect_value "over a saver, uninstalled" "$desktop" ScreenSaveActive "REG_SZ 0"

# 2. Over version 1.0, which was installed over a chosen saver that is switched off. Its
# installer is made here from its own script, with this build's 32-bit saver.
reg_set SCRNSAVE.EXE "$previous"
reg_set ScreenSaveActive 0
makensis -V2 -DVERSION=1.0 -DVERSION_NUMBERS=1.0.0.0 -DSCR="$scr" -DICON="$here/../../../resources/vellomar.ico" \
    -DOUTFILE="$work/vellomar-1.0-setup.exe" "$here/installer-1.0/vellomar.nsi" >"$work/makensis.log" 2>&1 ||
    fail "the 1.0 installer could not be made"
run_wine "$work/vellomar-1.0-setup.exe" /S || fail "the 1.0 installer ended with $?"
if [ -n "${wow64:-}" ]; then
    cmp -s "$wow64/vellomar.scr" "$scr" || fail "1.0 did not put its saver into SysWOW64"
fi
expect_path "1.0" "$desktop" SCRNSAVE.EXE "REG_SZ $saver_1_0_name"
expect_value "1.0" "$uninstall_key" DisplayVersion "REG_SZ 1.0"
install "over 1.0"
expect_value "over 1.0" "$uninstall_key" PreviousScreenSaver "REG_SZ $previous"
expect_value "over 1.0" "$uninstall_key" PreviousScreenSaveActive "REG_SZ 0"
# A copy in 1.0's place, as one left behind would be, goes too.
[ -z "${wow64:-}" ] || cp "$scr" "$wow64/vellomar.scr"
uninstall "over 1.0"
expect_value "over 1.0, uninstalled" "$desktop" SCRNSAVE.EXE "REG_SZ $previous"
expect_value "over 1.0, uninstalled" "$desktop" ScreenSaveActive "REG_SZ 0"

if [ "${1:-}" = win32 ]; then
    reg_unset SCRNSAVE.EXE
    reg_unset ScreenSaveActive
    echo "32-bit Windows: the 32-bit saver installed into System32 and selected, uninstalled with the previous saver back, also over 1.0"
    exit 0
fi

# 3. With no saver chosen, installed twice: the second installation keeps "none".
reg_unset SCRNSAVE.EXE
reg_unset ScreenSaveActive
install "over none"
install "again"
uninstall "over none"
expect_value "over none, uninstalled" "$desktop" SCRNSAVE.EXE ""
expect_value "over none, uninstalled" "$desktop" ScreenSaveActive ""

# 4. A saver that the user chose after installing stays chosen.
install "chosen since"
reg_set SCRNSAVE.EXE "$previous"
uninstall "chosen since"
expect_value "chosen since, uninstalled" "$desktop" SCRNSAVE.EXE "REG_SZ $previous"
reg_unset SCRNSAVE.EXE
reg_unset ScreenSaveActive

# 5. The welcome page shows the saver's picture on its left. The panel's right edge is where the
# white page beside it starts, its top and bottom are the page's, and its left edge is as far in
# as the page's right edge, inside the frame that Wine draws; scaled to the bitmap's 164x314, it
# differs from the bitmap by little more than that scaling does (NSIS's own picture: 0.35).
# Started without exit_code.exe: the case ends the wizard by killing it.
timeout 600 wine "$setup" </dev/null >>"$work/wine.log" 2>&1 &
wizard=$!
background+=("$wizard")
wizard_window() { xdotool search --name '^Vellomar \(additive\) Setup$' 2>/dev/null | head -n 1; }
wait_until 600 eval '[ -n "$(wizard_window)" ]' || fail "the wizard did not appear"
dialog=$(wizard_window)

# "FIRST LAST": the first run of at least 50 white pixels along a row or column (field 1 or 2 of
# ImageMagick's txt: listing) of the crop given.
white_run() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- | awk -F '[ ,:]+' -v axis="$3" '
        /#FFFFFF/ {
            p = $axis
            if (run == 0 || p != prev + 1) { run = 0; start = p }
            run++; prev = p
            if (run >= 50 && !found) { found = 1; first = start }
            if (found && start == first) last = p
            next
        }
        { run = 0 }
        END { if (found) print first, last }'
}
page_shown() {
    sleep 1
    import -window "$dialog" -depth 8 "$work/shot-welcome.png" 2>/dev/null || return 1
    read -r width height <<<"$(identify -format '%w %h' "$work/shot-welcome.png")"
    read -r page_left page_right <<<"$(white_run "$work/shot-welcome.png" "${width}x1+0+$((height / 2))" 1)"
    [ -n "$page_left" ] || return 1
    read -r page_top page_bottom <<<"$(white_run "$work/shot-welcome.png" "1x${height}+$((page_left + 5))+0" 2)"
    [ -n "$page_top" ]
}
wait_until 60 page_shown || fail "the welcome page did not show"
panel_left=$((width - 1 - page_right))
panel="$((page_left - panel_left))x$((page_bottom - page_top + 1))+$panel_left+$page_top"
convert "$work/shot-welcome.png" -crop "$panel" +repage -resize '164x314!' "$work/panel.png"
difference=$(compare -metric RMSE "$work/panel.png" "$side_bitmap" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
greater 0.05 "$difference" || fail "the welcome page's panel $panel is not the saver's picture (RMSE $difference)"
echo "welcome page: the panel $panel, RMSE $difference from the side picture"
kill "$wizard"
status_of "$wizard" >/dev/null

echo "64-bit Windows: the 64-bit saver installed into System32, none in SysWOW64, selected, ran, uninstalled with the previous saver back, also over 1.0; the welcome page shows the saver's picture"
