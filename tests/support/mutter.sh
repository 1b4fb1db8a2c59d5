#!/bin/sh
# Starts a headless mutter or GNOME Shell (software rendering, virtual monitors) as USER, since a
# compositor wants a user session, on a session bus of its own. FOLDER, which every user may
# enter, becomes the user's and holds the runtime folder FOLDER/runtime (the user's alone), the
# session bus's address in FOLDER/bus and the compositor's pid in FOLDER/compositor.pid; then this
# process becomes dbus-run-session, which ends the bus when the compositor ends. With
# --system-bus a second private bus stands in for the system bus, which GNOME Shell will not start
# without. It is ready once FOLDER/runtime holds its socket, wayland-N.
#   mutter.sh USER FOLDER [--system-bus] COMPOSITOR ARGUMENT...
set -eu
user=$1
folder=$2
shift 2
system_bus=
if [ "$1" = --system-bus ]; then
  system_bus=yes
  shift
fi
mkdir "$folder/runtime"
chown -R "$user" "$folder"
chmod 700 "$folder/runtime"
# shellcheck disable=SC2016 # expanded by the user's shell
session='echo "$DBUS_SESSION_BUS_ADDRESS" >"$0/bus"; echo $$ >"$0/compositor.pid"; exec "$@"'
if [ -n "$system_bus" ]; then
  # shellcheck disable=SC2016 # expanded by the user's shell
  exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder" \
    dbus-run-session -- sh -c 'export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"; exec dbus-run-session -- sh -c "$0" "$@"' \
    "$session" "$folder" "$@"
fi
exec runuser -u "$user" -- env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder" \
  dbus-run-session -- sh -c "$session" "$folder" "$@"
