#!/bin/sh
# The project's protocol descriptions against the interface tables that Debian's libwlroots (the
# compositor's library, which sway brings) carries: each interface, request and event name must be
# among its strings, and each argument signature of three or more characters (the shorter ones
# are shared by too many messages to tell anything) must end one of them.
#   check_protocols.sh WAYLAND_SCANNER LIBWLROOTS XML...
set -eu
scanner=$1
library=$2
shift 2
[ -r "$library" ] || { echo "no $library: sway's libwlroots is not installed"; exit 77; }
strings_file=$(mktemp)
code=$(mktemp)
trap 'rm -f "$strings_file" "$code"' EXIT
strings -n 1 "$library" >"$strings_file"
failed=0
for xml in "$@"; do
    "$scanner" private-code "$xml" "$code"
    # Interface names, then each message as: name signature.
    for interface in $(sed -n 's/^WL_PRIVATE const struct wl_interface \([a-z0-9_]*\)_interface = {$/\1/p' "$code"); do
        grep -qx "$interface" "$strings_file" || { echo "$xml: no interface $interface in $library"; failed=1; }
    done
    sed -n 's/^\t{ "\([a-z0-9_]*\)", "\([^"]*\)".*/\1 \2/p' "$code" >"$code.messages"
    while read -r name signature; do
        # The linker merges a string into the tail of a longer one ("configure" into
        # "ack_configure"), so a name or a signature may end a string rather than be one.
        grep -q -- "$name\$" "$strings_file" || { echo "$xml: no message $name in $library"; failed=1; }
        # Since-version digits are part of the signature as the table stores it.
        if [ "${#signature}" -ge 3 ] && ! grep -q -- "$(printf '%s' "$signature" | sed 's/[?]/[?]/g')\$" "$strings_file"; then
            echo "$xml: $name's signature $signature is not in $library"
            failed=1
        fi
    done <"$code.messages"
    rm -f "$code.messages"
done
[ "$failed" = 0 ] && echo "every name and signature is in $library"
exit "$failed"
