#!/bin/bash
# Ends the Wine world of prepare-wine.sh: the wineserver with its programs, the X server, the
# prefix.
# Usage: finish-wine.sh STATE
set -uo pipefail
state=$1
if [ -f "$state/env" ]; then
    # shellcheck source=/dev/null
    . "$state/env"
    timeout 60 wineserver -k </dev/null >/dev/null 2>&1
fi
if [ -f "$state/server.pid" ]; then
    kill "$(cat "$state/server.pid")" 2>/dev/null
fi
rm -rf "$state/prefix"
exit 0
