#!/bin/bash
# Three monitors of mixed sizes on Xorg's dummy driver, one left of and lower than the primary:
#
#   DUMMY1 1280x1024 at 0,200 | DUMMY0 1920x1080 at 1280,0, primary | DUMMY2 1024x768 at 3200,0
#
# in a frame buffer of 4224x1224. Windows puts the primary's corner at 0,0, so its virtual screen
# is (-1280, 0) 4224x1224. The root window's background is magenta, a colour that the saver never
# draws, so that any of it left in a monitor shows.
#   three_monitors.sh serve FD LOG   runs Xorg (root only) on a display that it chooses itself
#                                    and writes to FD once it accepts connections
#   three_monitors.sh arrange        gives the outputs of the server on $DISPLAY that layout
set -euo pipefail

case ${1:-} in
serve)
    exec Xorg -displayfd "$2" -config "$(dirname "$(readlink -f "$0")")/dummy.conf" -logfile "$3" \
        -noreset -nolisten tcp -novtswitch -sharevts
    ;;
arrange)
    # The outputs other than the first start with no modes of their own.
    xrandr --addmode DUMMY1 1280x1024
    xrandr --addmode DUMMY2 1024x768
    xrandr --fb 4224x1224 --output DUMMY0 --mode 1920x1080 --pos 1280x0 --primary \
        --output DUMMY1 --mode 1280x1024 --pos 0x200 --output DUMMY2 --mode 1024x768 --pos 3200x0
    # A full query probes the outputs, so that the two given modes count as connected also for
    # clients that read the server's current state without a probe, as Wine does.
    xrandr >/dev/null
    xsetroot -solid '#ff00ff'
    ;;
*)
    echo "usage: $0 serve FD LOG | arrange" >&2
    exit 2
    ;;
esac
