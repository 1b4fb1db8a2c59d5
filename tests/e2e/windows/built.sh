# shellcheck shell=bash
# Sourced by the Windows tests and the setup of their worlds, which may run in a tree whose
# Windows presets were not built (yet):
#     skip_unless_built PRESET=FILE...
# ends the test as skipped (status 77) when none of the files is there, naming the preset that
# builds each.
skip_unless_built() {
    local saver
    for saver in "$@"; do
        [ -f "${saver#*=}" ] && return 0
    done
    for saver in "$@"; do
        echo "skipped: ${saver#*=} is not built; build it with: cmake --preset ${saver%%=*} && cmake --build --preset ${saver%%=*}"
    done
    exit 77
}
