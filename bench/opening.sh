# shellcheck shell=sh
# Sourced first by the measurements that run the native saver (fractional_cpu.sh, hidden_cpu.sh,
# idle_watch.sh), with their own arguments, BUILD_DIR [SECONDS], and $default_seconds set before.
# Sets $build, $seconds, $saver (the build's vellomar), $here (bench/), $support (tests/support)
# and $user, the system user the compositors run as (made if it is none); sources the CPU meter
# (cpu_meter.sh) and start_sway (start-sway.sh), and gives
#     new_work_folder   a fresh folder that the compositors' users can read, its path on stdout
# shellcheck source-path=SCRIPTDIR disable=SC2034 # what it sets is for the script that sources it
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-$default_seconds}
saver="$build/src/programs/hack/vellomar"
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../tests/support
user=vellomar-wl-e2e
# shellcheck source=../tests/support/cpu_meter.sh
. "$support/cpu_meter.sh"
# shellcheck source=../tests/support/start-sway.sh
. "$support/start-sway.sh"
system_user "$user"

new_work_folder() {
    folder=$(mktemp -d)
    chmod 755 "$folder"
    echo "$folder"
}
