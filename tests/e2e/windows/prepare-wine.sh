#!/bin/bash
# Sets up one Wine world that the Windows end-to-end tests of one bitness share: an X display,
# a fresh WINEPREFIX with a persistent wineserver, the settings the tests rely on, and
# STATE/bin/wine, the loader of that bitness, as the tests' "wine". Both prefixes are 64-bit
# (Wine makes one on a machine with wine64); 32-bit programs run in its WoW64 part, and the
# 32-bit loader hands 64-bit programs to the 64-bit one. Writes STATE/env for the tests to
# source, or STATE/skip with the reason when this machine cannot run programs of that bitness at
# all. The display is an Xvfb or, with three-monitors, Xorg's dummy driver with the three
# monitors of tests/e2e/monitors/three_monitors.sh, which needs root. The world serves the savers
# given with the presets that build them; with none of them built, it is skipped.
# Usage: prepare-wine.sh STATE 32|64 xvfb|three-monitors PRESET=SCR...
set -euo pipefail
trap 'echo "prepare-wine.sh: line $LINENO failed: $BASH_COMMAND" >&2; tail -n 5 "$state"/*.log >&2 2>/dev/null' ERR
state=$1
bits=$2
layout=$3
shift 3
rm -rf "$state"
mkdir -p "$state"
here=$(dirname "$(readlink -f "$0")")
# shellcheck source-path=SCRIPTDIR source=built.sh
. "$here/built.sh"
skip_unless_built "$@"

skip() {
    echo "$*" >"$state/skip"
    echo "Windows end-to-end tests ($bits-bit) will be skipped: $*"
    exit 0
}

# Debian's Wine loaders; the kernel may refuse i386 programs (IA-32 emulation off).
case $bits in
32) loader=/usr/lib/wine/wine ;;
64) loader=/usr/lib/wine/wine64 ;;
*) echo "usage: $0 STATE 32|64 xvfb|three-monitors PRESET=SCR..." >&2; exit 2 ;;
esac
runs_loader() { "$loader" --version >"$state/loader.log" 2>&1; }

# Where the kernel refuses them, qemu's user-mode i386 emulator can run them through
# binfmt_misc; wineserver stays native (wine64).
emulate_i386() {
    local binfmt=/proc/sys/fs/binfmt_misc qemu=/usr/bin/qemu-i386-static
    [ -x "$qemu" ] && [ "$(id -u)" = 0 ] || return 1
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
    [ -e "$binfmt/qemu-i386" ] && return 0
    # ELF32, little endian, executable or shared object, machine 3 (i386). The kernel decodes
    # the \x escapes itself. F: the emulator is opened now, so it serves every mount namespace.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
        >"$binfmt/register"
}

[ -x "$loader" ] || skip "$bits-bit Wine is not installed ($loader is missing)"
if ! runs_loader; then
    [ "$bits" = 32 ] || skip "this machine cannot run 64-bit Wine ($(tail -n 1 "$state/loader.log"))"
    emulate_i386 || true
    runs_loader || skip "this machine cannot run 32-bit programs ($(tail -n 1 "$state/loader.log")), and" \
        "qemu-i386-static through binfmt_misc (package qemu-user-static, as root) is not available"
fi
[ -x /usr/lib/wine/wineserver64 ] || { echo "wine64 is needed for a native wineserver" >&2; exit 1; }

# shellcheck source-path=SCRIPTDIR source=../../../scripts/start-xvfb.sh
. "$here/../../../scripts/start-xvfb.sh"
if [ "$layout" = three-monitors ]; then
    [ "$(id -u)" = 0 ] || skip "Xorg with the dummy driver needs root"
    monitors=$here/../monitors/three_monitors.sh
    start_x_server "$state/server.log" bash "$monitors" serve 3 "$state/xorg.log"
    echo "$x_server_pid" >"$state/server.pid"
    bash "$monitors" arrange >>"$state/server.log" 2>&1
else
    start_xvfb 640x480 "$state/server.log"
    echo "$xvfb_pid" >"$state/server.pid"
fi
display=$DISPLAY

mkdir -p "$state/bin"
printf '#!/bin/sh\nexec %s "$@"\n' "$loader" >"$state/bin/wine"
chmod +x "$state/bin/wine"

cat >"$state/env" <<ENV
export PATH=$state/bin:\$PATH
export DISPLAY=$display
export WINEPREFIX=$state/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
ENV
if [ "$bits" = 64 ]; then
    echo "export WINEARCH=win64" >>"$state/env"
else
    # Wine reserves the upper 2 GB of a 32-bit process with MAP_FIXED_NOREPLACE, which qemu 7.2
    # does not honour; it then retries 64 KB at a time, some 50 s per process. With the guest's
    # address space ending at 2 GB, as a 32-bit Windows process's does, those attempts fail at once.
    echo "export QEMU_RESERVED_VA=0x7fff0000" >>"$state/env"
fi
# Wine keeps per-user folders below HOME, which a bare CI environment may lack.
[ -d "${HOME:-}" ] || echo "export HOME=$state" >>"$state/env"
# shellcheck source=/dev/null
. "$state/env"

# shellcheck source-path=SCRIPTDIR source=../../support/wine_prefix.sh
. "$here/../../support/wine_prefix.sh"
# About 100 s for the 64-bit prefix on an idle machine; on one busy with other builds it has taken
# more than 300 s.
boot_wine_prefix wineserver wine "$state/wineboot.log" 600

reg_add() { timeout 120 wine reg add "$@" /f </dev/null >>"$state/settings.log" 2>&1; }
# Unmanaged windows: with a window manager's part, each destruction takes 2 s.
reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
# No debugger on a crash, or the crash dialog waits for a click.
reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /reg:32
reg_add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /reg:64
echo "$bits-bit Wine ready on display $display with prefix $WINEPREFIX"
