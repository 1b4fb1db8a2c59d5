#!/bin/sh
# Builds Vellomar and runs it, its tests or its benchmarks. On Debian 12 as root, it first
# installs whatever is missing (scripts/setup.sh).
#   ./build.sh run     build everything, then show the saver: in a window when there is a
#                      display, otherwise as a capture written to out/vellomar.png
#   ./build.sh test    build everything, then run every test
#   ./build.sh bench   build everything, then run the benchmarks
set -eu
cd "$(dirname "$0")"

build() {
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    cmake --preset native >/dev/null
    cmake --build --preset native
}

case "${1:-}" in
run)
    scripts/setup.sh build
    build
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        echo "vellomar -window: close the window to end it"
        exec build/native/src/programs/hack/vellomar -window
    fi
    mkdir -p out
    build/native/src/programs/capture/vellomar-capture --ticks 40 --frame out/vellomar.png
    echo "$(pwd)/out/vellomar.png"
    ;;
test)
    scripts/setup.sh test
    build
    ctest --preset native
    for sanitizer in asan tsan; do
        cmake --preset $sanitizer >/dev/null
        cmake --build --preset $sanitizer
        ctest --preset $sanitizer
    done
    ;;
bench)
    scripts/setup.sh build
    build
    build/native/bench/vellomar_bench
    ;;
*)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
