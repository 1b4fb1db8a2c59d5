#!/bin/sh
# Builds Vellomar and runs it, its tests or its benchmarks. On Debian 12 as root, it first
# installs whatever is missing (scripts/setup.sh).
#   ./build.sh run     build everything, then show the saver: in a window when there is a
#                      display, otherwise as a capture written to out/vellomar.png
#   ./build.sh test    build everything, check the format and lint the code (scripts/lint.sh),
#                      build the packages, then run every test, the Debian package's autopkgtest
#                      among them
#   ./build.sh package build everything, then the packages in out/: the Windows installer
#                      vellomar-setup.exe and the Debian package vellomar_<version>_<arch>.deb,
#                      built from the source package of debian/ and checked by lintian
#   ./build.sh distcheck  the Debian package built in a clean bookworm chroot, built twice to
#                      the same bytes, and cross-built for arm64 with its picture under qemu; the
#                      Windows savers and installer built twice to the same bytes (as root)
#   ./build.sh bench   build everything, then run the benchmarks: Google Benchmark's, the
#                      CPU of the full-screen saver, native and under 64-bit Wine, and that of
#                      a -window no one sees, with the time it takes to draw once seen again,
#                      that of /s on KWin at the scales 1, 1.5 and 2, and the idle watch's CPU
#                      while it waits and its time to the first frame
#   ./build.sh fuzz [SECONDS]  build the fuzz targets, then run each for SECONDS (default 60)
#   ./build.sh mutants [--only ID,...]  the mutation run of scripts/mutants.table on the last
#                      commit, in build/mutants/tree: which one-line faults the tests catch
set -eu
cd "$(dirname "$0")"

build() {
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    cmake --preset windows64 >/dev/null
    cmake --build --preset windows64
    cmake --preset native >/dev/null
    cmake --build --preset native
}

# The packages, in out/: the Windows installer (NSIS) from the windows build, and the Debian
# package made as a distribution makes it (debian_package).
packages() {
    mkdir -p out
    cmake --build --preset windows --target installer
    cp build/windows/vellomar-setup.exe out/
    debian_package
    cp "build/deb/vellomar_${version}_$(dpkg --print-architecture).deb" out/
}

# The source package in build/deb, made from the files git tracks, and its binary packages, built
# with the build dependencies of this machine and checked by lintian. The nocheck profile builds
# the programs alone: the tests run from the native build. `./build.sh distcheck` builds it in a
# clean chroot, with its unit tests, and for arm64.
debian_package() {
    version=$(dpkg-parsechangelog -S Version)
    rm -rf build/deb
    scripts/source-tree.sh "build/deb/vellomar-$version"
    (cd "build/deb/vellomar-$version" &&
        DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" nice dpkg-buildpackage -us -uc -Pnocheck >../build.log 2>&1) ||
        { tail -40 build/deb/build.log; return 1; }
    lintian --pedantic --fail-on error,warning "build/deb/vellomar_${version}_$(dpkg --print-architecture).changes"
}
# The test command's steps, timed: where CI's time goes.
step_times=""
timed() {
    local name=$1 start
    shift
    start=$(date +%s)
    "$@"
    step_times="$step_times$(printf '%-36s %5d s' "$name" "$(($(date +%s) - start))")
"
}

# Waits for a step run in the background, given its pid and log; the log's end if it failed.
wait_for() {
    wait "$1" || { tail -40 "$2"; return 1; }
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
    trap 'printf "time of each step:\n%s" "$step_times"; for group in ${trees:-} ${lint:-}; do kill -- "-$group" 2>/dev/null || :; done' EXIT
    timed setup scripts/setup.sh test
    timed build build
    timed format scripts/lint.sh format
    timed packages packages
    # The package's own tests on this machine, as the distribution runs them (debian/tests).
    timed autopkgtest autopkgtest "build/deb/vellomar_${version}_$(dpkg --print-architecture).changes" -- null
    # The sanitizer and fuzz trees build at the lowest priority while the native tests run: the
    # 32-bit Wine world takes a core under qemu for most of that run, and the other tests leave the
    # second one idle while they wait on their servers. A process group of its own, ended with the
    # command.
    setsid nice -n 19 sh -c 'for tree in asan tsan fuzz; do cmake --preset $tree && cmake --build --preset $tree || exit; done' \
        >build/trees.log 2>&1 &
    trees=$!
    timed "ctest native" ctest --preset native
    timed "asan, tsan, fuzz builds, the rest" wait_for $trees build/trees.log
    # clang-tidy likewise, beside the sanitizer tests, which also wait on their servers.
    setsid nice -n 19 scripts/lint.sh tidy >build/lint.log 2>&1 &
    lint=$!
    for tree in asan tsan fuzz; do
        timed "ctest $tree" ctest --preset $tree
    done
    timed "clang-tidy, the rest" wait_for $lint build/lint.log
    ;;
package)
    scripts/setup.sh package
    build
    packages
    echo "$(pwd)/out/vellomar-setup.exe"
    ls "$(pwd)"/out/vellomar_*_amd64.deb
    ;;
bench)
    scripts/setup.sh bench
    build
    build/native/bench/vellomar_bench
    bench/wine_cpu.sh build/native build/windows64
    bench/hidden_cpu.sh build/native
    bench/fractional_cpu.sh build/native
    bench/idle_watch.sh build/native
    ;;
fuzz)
    scripts/setup.sh fuzz
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    fuzz/run.sh "${2:-60}"
    ;;
distcheck)
    scripts/setup.sh distcheck
    exec scripts/distcheck.sh
    ;;
mutants)
    scripts/setup.sh mutants
    shift
    exec python3 scripts/mutants.py "$@"
    ;;
*)
    echo "usage: $0 run|test|package|distcheck|bench|fuzz [SECONDS]|mutants [--only ID,...]" >&2
    exit 2
    ;;
esac
