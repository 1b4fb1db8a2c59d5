# Sourced by each Windows end-to-end case: the shared Wine world, a scratch folder, and helpers
# that start the saver and watch the screen. Every wine call runs under timeout.
set -uo pipefail

state=${VELLOMAR_WINE_STATE:?}
scr=${VELLOMAR_SCR:?}
programs=${VELLOMAR_E2E_PROGRAMS:?}
skip_code=77

# shellcheck source-path=SCRIPTDIR source=built.sh
. "$(dirname "$0")/built.sh"
skip_unless_built "${VELLOMAR_SCR_PRESET:?}=$scr"
if [ -f "$state/skip" ]; then
    echo "skipped: $(cat "$state/skip")"
    exit $skip_code
fi
[ -f "$state/env" ] || { echo "FAIL: the Wine fixture did not run" >&2; exit 1; }
# shellcheck source=/dev/null
. "$state/env"

work=$(mktemp -d "$state/case.XXXXXX")
background=()
finish() {
    local pid
    for pid in "${background[@]}"; do
        kill "$pid" 2>/dev/null
    done
    # VELLOMAR_E2E_SHOTS names a folder that keeps the case's screenshots, to look at.
    if [ -n "${VELLOMAR_E2E_SHOTS:-}" ] && mkdir -p "$VELLOMAR_E2E_SHOTS"; then
        for shot in "$work"/shot-*.png; do
            [ -f "$shot" ] && cp "$shot" "$VELLOMAR_E2E_SHOTS/$(basename "$0" .sh)-${VELLOMAR_SCR_BITS:-}-${shot##*/}"
        done
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# The Windows name of a file of this machine, for Wine's Z: drive.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Programs whose exit status a case reads run under exit_code.exe, which writes the code that
# Windows reports to a file: Wine may kill a Unix process that is slow to leave after its program
# ended, and its Unix status then says 137 whatever the program returned. The pid of each such
# start names its file here.
declare -A report_of
reports=0

# Runs a Windows program through LOADER (wine or wine64) and LAUNCHER (exit_code.exe of the
# loader's bitness) in the background; its shell pid goes to $started. A PROGRAM of this machine
# is given by its Windows name.
start_reported() {
    local loader=$1 launcher=$2 program=$3
    shift 3
    [[ $program == /* ]] && program=$(windows_path "$program")
    reports=$((reports + 1))
    local report="$work/exit-$reports"
    timeout 600 "$loader" "$launcher" "$(windows_path "$report")" "$program" "$@" </dev/null >>"$work/wine.log" 2>&1 &
    started=$!
    background+=("$started")
    report_of[$started]=$report
}

# Starts a Windows program in the background; its shell pid goes to $started.
start_wine() { start_reported wine "$programs/exit_code.exe" "$@"; }

# Runs a Windows program to its end, for at most two minutes; its exit status is the program's.
run_wine() {
    start_wine "$@"
    status_of "$started" 1200
}

running() { kill -0 "$1" 2>/dev/null; }

# Waits for a background program to end and gives its exit status, as Windows reports it for a
# program started by start_reported (the low byte, as a Unix status shows it); 124 when it runs on.
status_of() {
    local pid=$1 tries=${2:-600} status code
    while running "$pid" && [ "$tries" -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    running "$pid" && return 124
    wait "$pid"
    status=$?
    [ -n "${report_of[$pid]:-}" ] && [ -s "${report_of[$pid]}" ] || return "$status"
    code=$(tr -d '\r\n' <"${report_of[$pid]}")
    [[ $code =~ ^[0-9]+$ ]] || fail "exit_code.exe wrote '$code'"
    return $((code & 255))
}

# Polls a condition (a command) a bounded number of times, a tenth of a second apart.
wait_until() {
    local tries=$1
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

shot_number=0
screenshot() {
    shot_number=$((shot_number + 1))
    shot="$work/shot-$shot_number.png"
    import -window root -depth 8 "$shot" || fail "import could not take a screenshot"
}

# The mean of all channels of an image, or of a region WxH+X+Y of it, from 0 to 1.
mean_of() { convert "$1" ${2:+-crop "$2" +repage} -format '%[fx:mean]' info:; }

# True when the first number is greater than the second. Anything but two numbers, such as a
# tool's error text, fails the test: it must never count as an answer.
greater() {
    local number='^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$'
    [[ $1 =~ $number && $2 =~ $number ]] || fail "not a number to compare: '$1' with '$2'"
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

screen_not_black() {
    screenshot
    greater "$(mean_of "$shot")" 0.02
}

# Waits until the screen shows something other than the previous screenshot: a new frame.
next_frame() {
    local before=$shot
    wait_until 600 screen_differs "$before"
}
# compare ends with 0 for the same pixels, 1 for different ones and 2 when it cannot compare.
screen_differs() {
    screenshot
    compare -metric AE "$1" "$shot" null: 2>"$work/compare.err"
    case $? in
    0) return 1 ;;
    1) return 0 ;;
    *) fail "compare could not compare $1 with $shot: $(cat "$work/compare.err")" ;;
    esac
}

# The X windows that Wine made for a program, by its file name, one a line. xdotool ends with 1
# both when it finds none and when it fails (a window that goes while it looks can make it
# fail); only a failure writes an error. A search that keeps failing answers with two lines that
# name no window, so that a caller in a subshell can read it neither as "none" nor as "one".
x_windows_of() {
    local found status attempt
    for attempt in 1 2 3 4 5; do
        found=$(xdotool search --onlyvisible --classname "$1" 2>"$work/xdotool.err")
        status=$?
        if [ "$status" = 0 ] || { [ "$status" = 1 ] && [ ! -s "$work/xdotool.err" ]; }; then
            [ -z "$found" ] || printf '%s\n' "$found"
            return 0
        fi
        sleep 0.2
    done
    echo "FAIL: xdotool search --classname $1 failed ($status): $(cat "$work/xdotool.err")" >&2
    printf 'xdotool-failed\nxdotool-failed\n'
    return 1
}

# Puts the pointer at a place, before a saver starts that measures movement from it.
pointer_to() { xdotool mousemove "$1" "$2"; }

# Starts the full-screen saver (this build's, or the copy given) with the pointer in the middle
# of the screen and waits for its picture.
start_full_screen() {
    # A saver that finds the window of one before it ends at once as a second start.
    wait_until 600 eval '[ -z "$(x_windows_of vellomar.scr)" ]' || fail "a saver's window remains from before"
    pointer_to 320 240
    start_wine "${1:-$scr}" /s
    saver=$started
    wait_until 300 screen_not_black || {
        running "$saver" || { status_of "$saver"; fail "no picture appeared; the saver ended with $?"; }
        fail "no picture appeared; the saver runs, with $(x_windows_of vellomar.scr | wc -l) window(s)"
    }
    running "$saver" || fail "the saver ended by itself"
}

# Lets the saver draw two more frames, so that input sent before has been handled, and checks
# that it still runs.
still_running_after_frames() {
    next_frame && next_frame || fail "$1: the picture stopped changing"
    running "$saver" || fail "$1: the saver ended"
}

# Starts the preview parent, a window of ours that takes commands on fd 3, with the arguments
# given; its handle goes to $parent_hwnd and its shell pid to $parent.
start_parent() {
    rm -f "$work/parent.in" "$work/parent.out"
    mkfifo "$work/parent.in"
    timeout 600 wine "$programs/preview_parent.exe" "$@" <"$work/parent.in" >"$work/parent.out" 2>>"$work/wine.log" &
    parent=$!
    background+=("$parent")
    exec 3>"$work/parent.in"
    wait_until 600 grep -q '^hwnd ' "$work/parent.out" || fail "the preview parent did not start"
    parent_hwnd=$(awk '/^hwnd /{ print $2 }' "$work/parent.out" | tr -d '\r')
}

# Gives the preview parent a command (query when none is given); its answer goes to $answer.
# The parent waits up to a minute for "handled" itself.
ask_parent() {
    local lines
    lines=$(grep -c '' "$work/parent.out")
    echo "${1:-query}" >&3
    wait_until 900 eval '[ "$(grep -c "" "$work/parent.out")" -gt "$lines" ]' || fail "the preview parent does not answer"
    answer=$(tail -n 1 "$work/parent.out" | tr -d '\r')
}
query_parent() { ask_parent query; }
