#!/bin/sh
# Starts cage, the kiosk compositor, headless as sway.sh starts sway (pixman, no input devices,
# as USER, its runtime folder FOLDER/runtime, its pid in FOLDER/cage.pid), with PROGRAM as its
# one client; cage ends when PROGRAM does, always with 0, so PROGRAM's own status goes to
# FOLDER/program.status, and its pid to FOLDER/program.pid.
#   cage.sh USER FOLDER PROGRAM [ARGUMENT...]
set -eu
user=$1
folder=$2
shift 2
mkdir "$folder/runtime"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
# shellcheck disable=SC2016 # expanded by the user's shells
exec runuser -u "$user" -- sh -c 'folder=$1; shift; echo $$ >"$folder/cage.pid"
    exec env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$folder/runtime" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    cage -- sh -c "\"\$@\" & echo \$! >\"\$0/program.pid\"; wait \$!; echo \$? >\"\$0/program.status\"" \
    "$folder" "$@"' sh "$folder" "$@"
