# shellcheck shell=sh
# Sourced by the shell measurements that run the saver on a headless sway (bench/hidden_cpu.sh,
# tests/e2e/wayland/measure_cpu.sh):
#     start_sway USER FOLDER WIDTHxHEIGHT SCALE SECONDS
# makes USER a system user if it is none (system_user), starts $support/sway.sh (the sourcing script sets
# $support to this folder) as that user for at most SECONDS, and returns once the compositor's
# socket is there; then $sway_guard is the pid of its `timeout`, $socket the socket's name in
# FOLDER/runtime, and FOLDER/sway.pid the compositor's.
system_user() {
    id -u "$1" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$1"
}

start_sway() {
    system_user "$1"
    timeout "$5" "$support/sway.sh" "$1" "$2" "$3" "$4" >"$2/sway.log" 2>&1 &
    sway_guard=$!
    until ls "$2/runtime"/wayland-? >/dev/null 2>&1 && [ -s "$2/sway.pid" ]; do sleep 0.2; done
    socket=$(basename "$(ls "$2/runtime"/wayland-? | head -n 1)")
}
