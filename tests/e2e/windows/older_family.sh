#!/bin/bash
# The older family (Wine reports Windows 98 to the saver alone): with a saver password in use
# the platform's password module decides whether a close goes ahead; without one the first key
# ends the saver; the change-password switch calls the platform's change function; and a
# processor exception inside a mode ends the saver with -1 through the crash guard.
. "$(dirname "$0")/common.sh"

reg() { timeout 120 wine reg "$@" </dev/null >>"$work/reg.log" 2>&1; }
appdefaults='HKCU\Software\Wine\AppDefaults\vellomar.scr'
restore() {
    reg delete "$appdefaults" /f
    reg delete 'HKCU\Control Panel\Desktop' /v ScreenSaveUsePassword /f
    finish
}
trap restore EXIT
reg add "$appdefaults" /v Version /d win98 /f || fail "cannot set the Windows version"
use_password() { reg add 'HKCU\Control Panel\Desktop' /v ScreenSaveUsePassword /t REG_DWORD /d "$1" /f; }

# The test modules beside a copy of the saver, where the platform looks for them first.
mkdir "$work/saver"
copy="$work/saver/vellomar.scr"
cp "$scr" "$programs/PASSWORD.CPL" "$programs/MPR.DLL" "$work/saver/"
record="$work/record.txt"
export VELLOMAR_TEST_RECORD
VELLOMAR_TEST_RECORD=$(windows_path "$record")
# The record as written on Windows, with line ends of \r\n.
recorded() { [ -f "$record" ] && tr -d '\r' <"$record"; }
calls() { recorded | grep -c "$1"; }

# A password in use: the first close is refused ("no"), the saver runs on; the next is allowed.
use_password 1 || fail "cannot set ScreenSaveUsePassword"
VELLOMAR_PASSWORD_ANSWERS=no,yes start_full_screen "$copy"
xdotool key x
wait_until 600 eval '[ "$(calls VerifyScreenSavePwd)" = 1 ]' || fail "no password question after a key"
still_running_after_frames "a refused password"
# Closes within 200 ms of the last question are turned down without asking.
sleep 1
xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "an accepted password: exit status $status, expected 0"
[ "$(recorded | cut -d ' ' -f 2- | tr '\n' ';')" = "window no;window yes;" ] ||
    fail "questions asked: $(recorded)"
rm -f "$record"

# No password in use: the first key ends the saver and nothing is asked.
use_password 0 || fail "cannot set ScreenSaveUsePassword"
VELLOMAR_PASSWORD_ANSWERS=no start_full_screen "$copy"
xdotool key x
status_of "$saver"; status=$?
[ "$status" = 0 ] || fail "no password: exit status $status, expected 0"
[ "$(calls VerifyScreenSavePwd)" = 0 ] || fail "no password, yet a question was asked"

# Change password: Wine's own mpr.dll would stand in for ours unless told otherwise.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mpr=n"
run_wine "$copy" /a 1234
status=$?
[ "$status" = 0 ] || fail "/a 1234: exit status $status, expected 0"
recorded | grep -Eqx 'PwdChangePasswordA SCRSAVE [0-9]+ 0 0' || fail "/a 1234: calls recorded: $(recorded)"
rm -f "$record"

# The crash guard: the change function faults; the saver ends with -1, no debugger, no dialog.
VELLOMAR_MPR_FAULT=1 run_wine "$copy" /a 1234
status=$?
[ "$status" = 255 ] || fail "a fault in the mode: exit status $status, expected 255"
[ "$(calls PwdChangePasswordA)" = 1 ] || fail "a fault in the mode: the change function was not reached"
[ -z "$(x_windows_of vellomar.scr)" ] || fail "a fault in the mode: a window remains"
echo "older family: password question, no password, change password, crash guard"
