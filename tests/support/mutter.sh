#!/bin/sh
# Starts a headless mutter or GNOME Shell (software rendering, virtual monitors) as USER, since a
# compositor wants a user session, on a session bus of its own. FOLDER, which every user may
# enter, becomes the user's and holds the runtime folder FOLDER/runtime (the user's alone), the
# session bus's address in FOLDER/bus and the compositor's pid in FOLDER/COMPOSITOR.pid; then this
# process becomes dbus-run-session, which ends the bus when the compositor ends. With
# --system-bus a second private bus stands in for the system bus, which GNOME Shell will not start
# without. Its settings live in a file of FOLDER, with notification banners off: the shell's first
# notification would lie over the top of the screen until the user moves. It is ready once
# FOLDER/runtime holds its socket, wayland-N.
#   mutter.sh USER FOLDER [--system-bus] COMPOSITOR ARGUMENT...
set -eu
# The user's steps, run again by this script inside each bus it starts.
if [ "$1" = --in-bus ]; then
  folder=$2
  shift 2
  if [ "$1" = --system-bus ]; then
    shift
    export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
    exec dbus-run-session -- sh "$0" --in-bus "$folder" "$@"
  fi
  echo "$DBUS_SESSION_BUS_ADDRESS" >"$folder/bus"
  echo $$ >"$folder/$1.pid"
  exec "$@"
fi
user=$1
folder=$2
shift 2
mkdir -p "$folder/runtime" "$folder/config/glib-2.0/settings"
printf '[org/gnome/desktop/notifications]\nshow-banners=false\n' >"$folder/config/glib-2.0/settings/keyfile"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder" \
  XDG_CONFIG_HOME="$folder/config" GSETTINGS_BACKEND=keyfile dbus-run-session -- sh "$0" --in-bus "$folder" "$@"
