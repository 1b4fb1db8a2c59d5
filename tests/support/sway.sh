#!/bin/sh
# Starts a headless sway (no GPU, the pixman renderer, no input devices) as USER, since sway
# refuses root. FOLDER, which every user may enter, becomes the user's and holds the compositor's
# config (one output, HEADLESS-1, of the size and scale given), its runtime folder
# FOLDER/runtime (the user's alone, as sway wants) and FOLDER/sway.pid; then this process becomes
# the compositor. It is ready once FOLDER/runtime holds its socket, wayland-N. CONFIG, when given,
# is more of the config, such as a bar. With HOST, the path of another compositor's socket, the
# outputs are windows on that compositor (wlroots' Wayland backend), the first WL-1.
#   sway.sh USER FOLDER WIDTHxHEIGHT SCALE [CONFIG [HOST]]
set -eu
user=$1
folder=$2
host=${6:-}
backend=headless
first=HEADLESS-1
if [ -n "$host" ]; then
    backend=wayland
    first=WL-1
fi
mkdir "$folder/runtime"
echo "output $first pos 0 0 res $3 scale $4" >"$folder/config"
printf '%s\n' "${5:-}" >>"$folder/config"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
# shellcheck disable=SC2016 # expanded by the user's shell
exec runuser -u "$user" -- sh -c 'echo $$ >"$1/sway.pid"; exec env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$1/runtime" \
    ${3:+WAYLAND_DISPLAY="$3"} WLR_BACKENDS="$2" WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$1/config"' \
    sh "$folder" "$backend" "$host"
