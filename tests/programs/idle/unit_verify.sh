#!/bin/sh
# The idle watch's systemd user unit as systemd reads it: `systemd-analyze verify` finds no fault
# and warns of nothing (an unknown key or a value it cannot parse is only a warning to it). The
# copy it reads runs the vellomar of this build, since a build machine has no /usr/bin/vellomar,
# and its manual page is not looked up. Usage: unit_verify.sh UNIT VELLOMAR
set -eu
unit=$1
vellomar=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/vellomar-idle.service"
sed "s#^ExecStart=/usr/bin/vellomar #ExecStart=$vellomar #" "$unit" >"$copy"
grep -q "^ExecStart=$vellomar " "$copy" || { echo "$unit has no ExecStart=/usr/bin/vellomar ..." >&2; exit 1; }
said=$(systemd-analyze verify --man=no "$copy" 2>&1) || { echo "$said" >&2; exit 1; }
[ -z "$said" ] || { echo "$said" >&2; exit 1; }
