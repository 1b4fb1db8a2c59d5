# shellcheck shell=sh
# Sourced, not run, by the scripts that need an X server of their own:
#     . scripts/start-xvfb.sh
#     start_xvfb WIDTHxHEIGHT LOG
# starts Xvfb in the background (24-bit colour, its output in LOG) and waits until it accepts
# connections; then DISPLAY is exported and xvfb_pid holds the server's pid, for the caller to
# end. Returns 1, with the end of LOG on stderr, when the server ends or reports no display
# within 120 s.
#     start_x_server LOG COMMAND [ARGUMENT...]
# does the same for any server command that writes its display number to fd 3 (-displayfd 3),
# and sets x_server_pid.
#
# The X servers search for a free display themselves and write its number to fd 3 once they
# accept connections. A number so reported is the server's own: it holds the display's listening
# socket, which no other server can bind, whether that server keeps a lock file or not.
start_x_server() {
    x_server_log=$1
    shift
    x_server_number=$(mktemp)
    "$@" </dev/null >"$x_server_log" 2>&1 3>"$x_server_number" &
    x_server_pid=$!
    x_server_tries=0
    until grep -qx '[0-9][0-9]*' "$x_server_number"; do
        if ! kill -0 "$x_server_pid" 2>/dev/null || [ "$x_server_tries" -ge 1200 ]; then
            kill "$x_server_pid" 2>/dev/null || true
            rm -f "$x_server_number"
            echo "the X server did not report a display: $(tail -n 3 "$x_server_log")" >&2
            return 1
        fi
        x_server_tries=$((x_server_tries + 1))
        sleep 0.1
    done
    DISPLAY=":$(cat "$x_server_number")"
    export DISPLAY
    rm -f "$x_server_number"
}

start_xvfb() {
    start_x_server "$2" Xvfb -displayfd 3 -screen 0 "${1}x24" -noreset -nolisten tcp || return 1
    xvfb_pid=$x_server_pid
}
