#!/bin/sh
# Starts weston's headless backend with the pixman renderer, as USER: FOLDER becomes the user's
# and holds its runtime folder FOLDER/runtime (mode 700) and FOLDER/weston.pid. --debug lets
# weston-screenshooter take the output. Ready once FOLDER/runtime holds its socket, wayland-1.
#   weston.sh USER FOLDER WIDTH HEIGHT SCALE
set -eu
user=$1
folder=$2
mkdir "$folder/runtime"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
# shellcheck disable=SC2016 # expanded by the user's shell
exec runuser -u "$user" -- sh -c 'echo $$ >"$1/weston.pid"; exec env -i PATH=/usr/bin:/bin HOME="$1" \
    XDG_RUNTIME_DIR="$1/runtime" weston --backend=headless-backend.so --use-pixman --debug --no-config \
    --socket=wayland-1 --width="$2" --height="$3" --scale="$4"' sh "$folder" "$3" "$4" "$5"
