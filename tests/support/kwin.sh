#!/bin/sh
# Starts KWin's virtual (headless) backend with the QPainter compositor, as USER, on a session bus
# of its own; FOLDER becomes the user's and holds its runtime folder FOLDER/runtime (mode 700) and
# FOLDER/kwin.pid. /usr/bin/kwin_wayland carries a file capability that a container may refuse
# to exec, so a plain copy of it runs. Ready once FOLDER/runtime holds its socket, wayland-1.
#   kwin.sh USER FOLDER OUTPUTS WIDTH HEIGHT SCALE
set -eu
user=$1
folder=$2
mkdir "$folder/runtime"
cp /usr/bin/kwin_wayland "$folder/kwin_wayland"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
# shellcheck disable=SC2016 # expanded by the user's shells
exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$folder" XDG_RUNTIME_DIR="$folder/runtime" KWIN_COMPOSE=Q \
    dbus-run-session -- sh -c 'echo $$ >"$1/kwin.pid"; exec "$1/kwin_wayland" --virtual --no-lockscreen \
    --socket wayland-1 --output-count "$2" --width "$3" --height "$4" --scale "$5"' sh "$folder" "$3" "$4" "$5" "$6"
