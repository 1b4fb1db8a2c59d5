#!/bin/bash
# vellomar-setup.exe /S: a 32-bit installer that puts vellomar.scr into SysWOW64 (the prefix is
# 64-bit), makes it the current saver and registers its uninstaller; the installed copy runs.
# The uninstaller (/S, as Programs and Features runs it) removes both and puts back the saver
# chosen before: a saver that was set, none when none was, and not over one chosen since.
. "$(dirname "$0")/common.sh"

setup=${VELLOMAR_SETUP:?}
version=${VELLOMAR_VERSION:?}
[ -f "$setup" ] || fail "$setup is missing; build it first (cmake --build --preset windows --target installer)"

desktop='HKCU\Control Panel\Desktop'
# A 32-bit installer writes to the 32-bit view of HKLM\Software.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellomar'
installed=$WINEPREFIX/drive_c/windows/syswow64/vellomar.scr
installed_name='C:\windows\SysWOW64\vellomar.scr'
previous='C:\windows\system32\previous.scr'

headers=$(i686-w64-mingw32-objdump -p "$setup")
grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || fail "the installer is not a 32-bit program"

# "TYPE DATA" of a registry value, nothing when it is absent.
reg_value() {
    timeout 120 wine reg query "$1" /v "$2" "${@:3}" </dev/null 2>>"$work/reg.log" |
        tr -d '\r' | awk -F '    ' -v name="$2" '$2 == name { print $3 " " $4 }'
}
reg_set() { timeout 120 wine reg add "$desktop" /v "$1" /d "$2" /f </dev/null >>"$work/reg.log" 2>&1 || fail "reg add $1"; }
reg_unset() { timeout 120 wine reg delete "$desktop" /v "$1" /f </dev/null >>"$work/reg.log" 2>&1; }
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
    cmp -s "$installed" "$scr" || fail "$1: no copy of vellomar.scr in syswow64"
    [ ! -e "$WINEPREFIX/drive_c/windows/system32/vellomar.scr" ] || fail "$1: vellomar.scr went to the 64-bit system32"
    expect_path "$1" "$desktop" SCRNSAVE.EXE "REG_SZ $installed_name"
    expect_value "$1" "$desktop" ScreenSaveActive "REG_SZ 1"
}

# Runs the quiet uninstall command as registered. The uninstaller hands over to a copy of itself
# and returns at once; the copy deletes the uninstall key last.
uninstall() {
    local command program
    command=$(reg_value "$uninstall_key" QuietUninstallString /reg:32)
    command=${command#REG_SZ }
    program=$(sed -n 's/^"\(.*\)" \/S$/\1/p' <<<"$command")
    [ -n "$program" ] || fail "$1: the quiet uninstall command is \"$command\""
    run_wine "$program" /S || fail "$1: the uninstaller ended with $?"
    wait_until 600 eval '[ -z "$(reg_value "$uninstall_key" DisplayName /reg:32)" ]' ||
        fail "$1: the uninstall key remains"
    [ ! -e "$installed" ] || fail "$1: vellomar.scr remains"
    [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/Vellomar" ] || fail "$1: the uninstaller's folder remains"
}

# 1. Over a chosen saver that is switched off.
reg_set SCRNSAVE.EXE "$previous"
reg_set ScreenSaveActive 0
install "over a saver"
expect_value "over a saver" "$uninstall_key" DisplayName "REG_SZ Vellomar (additive)"
expect_value "over a saver" "$uninstall_key" DisplayVersion "REG_SZ $version"
expect_path "over a saver" "$uninstall_key" DisplayIcon "REG_SZ $installed_name,0"
[ -n "$(reg_value "$uninstall_key" Publisher /reg:32)" ] || fail "no publisher"
uninstaller=$(reg_value "$uninstall_key" UninstallString /reg:32)
expect_path "over a saver" "$uninstall_key" QuietUninstallString "${uninstaller} /S"

start_full_screen "$installed_name"
xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "the installed saver, a key: exit status $status, expected 0"

uninstall "over a saver"
expect_value "over a saver, uninstalled" "$desktop" SCRNSAVE.EXE "REG_SZ $previous"
expect_value "over a saver, uninstalled" "$desktop" ScreenSaveActive "REG_SZ 0"

# 2. With no saver chosen, installed twice: the second installation keeps "none".
reg_unset SCRNSAVE.EXE
reg_unset ScreenSaveActive
install "over none"
install "again"
uninstall "over none"
expect_value "over none, uninstalled" "$desktop" SCRNSAVE.EXE ""
expect_value "over none, uninstalled" "$desktop" ScreenSaveActive ""

# 3. A saver that the user chose after installing stays chosen.
install "chosen since"
reg_set SCRNSAVE.EXE "$previous"
uninstall "chosen since"
expect_value "chosen since, uninstalled" "$desktop" SCRNSAVE.EXE "REG_SZ $previous"

reg_unset SCRNSAVE.EXE
reg_unset ScreenSaveActive
echo "installed into syswow64 and selected, ran, uninstalled with the previous saver back"
