# shellcheck shell=sh
# Sourced, not run, by the scripts that need an X server of their own:
#     . scripts/start-xvfb.sh
#     start_xvfb WIDTHxHEIGHT LOG
# starts Xvfb in the background (24-bit colour, its output in LOG) and waits until it accepts
# connections; then DISPLAY is exported and xvfb_pid holds the server's pid, for the caller to
# end. Returns 1, with the end of LOG on stderr, when the server ends or reports no display
# within 120 s.
#
# Xvfb searches for a free display itself and writes its number to fd 3 once it accepts
# connections. A number so reported is its own: it holds the display's listening socket, which no
# other server can bind, whether that server keeps a lock file or not.
start_xvfb() {
    xvfb_number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1}x24" -noreset -nolisten tcp </dev/null >"$2" 2>&1 3>"$xvfb_number" &
    xvfb_pid=$!
    xvfb_tries=0
    until grep -qx '[0-9][0-9]*' "$xvfb_number"; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$xvfb_tries" -ge 1200 ]; then
            kill "$xvfb_pid" 2>/dev/null || true
            rm -f "$xvfb_number"
            echo "Xvfb did not report a display: $(tail -n 3 "$2")" >&2
            return 1
        fi
        xvfb_tries=$((xvfb_tries + 1))
        sleep 0.1
    done
    DISPLAY=":$(cat "$xvfb_number")"
    export DISPLAY
    rm -f "$xvfb_number"
}
