#!/bin/sh
# ./build.sh distcheck: the proofs that take a clean machine of their own, as root on Debian 12.
#  1. The source package builds in a clean bookworm chroot (debootstrap, under build/distcheck)
#     with nothing but its Build-Depends, and passes its build-time tests.
#  2. A second build there, as another user, in another folder, at another time (faketime), with
#     another umask, locale and time zone, and with the nocheck profile, gives byte-identical
#     .debs; diffoscope names any difference.
#  3. It cross-builds for arm64 in that chroot, and the arm64 vellomar-capture, run under qemu's
#     user-mode aarch64 emulator with arm64 Mesa, renders the picture of the amd64 build.
#  4. The two Windows savers and the installer, built twice by the CMake presets with
#     SOURCE_DATE_EPOCH unset and the same variations, are byte-identical.
# The debootstrap tarball stays in build/distcheck/cache; delete it to start from the archive.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
work=$top/build/distcheck
suite=bookworm
mirror=http://deb.debian.org/debian
host_arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -S Version)
chroot=$work/chroot
cache=$work/cache/$suite-$host_arch.tgz
# Levels one channel of one pixel may differ by between the two architectures' pictures. Measured:
# none differs (llvmpipe under qemu-aarch64 and on x86-64 round alike); 2 leaves room for
# llvmpipe's other vector widths on other x86 processors. Another seed's frame differs by 27.
arm64_tolerance=2
# The variations of the second builds.
other_time=+398days
other_umask=0002
other_locale=C
other_zone=XYZ-14

step() { echo "== $(date +%H:%M:%S) $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a shell command in the chroot, with a clean environment.
in_chroot() {
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        chroot "$chroot" /bin/sh -euc "$1"
}
unmount_chroot() {
    for mount in dev/shm dev/pts proc; do
        if mountpoint -q "$chroot/$mount"; then umount "$chroot/$mount"; fi
    done
}
trap unmount_chroot EXIT

# Same bytes, or diffoscope's report of what differs.
same_files() {
    for first in "$1"/$3; do
        second=$2/$(basename "$first")
        if ! cmp -s "$first" "$second"; then
            diffoscope --text - "$first" "$second" || true
            fail "$(basename "$first") differs between $1 and $2"
        fi
        echo "same bytes: $(basename "$first")"
    done
}

step "the source package"
rm -rf "$work/source"
scripts/source-tree.sh "$work/source/vellomar-$version"
(cd "$work/source" && dpkg-source -b "vellomar-$version" >/dev/null)

step "a clean $suite chroot"
unmount_chroot
rm -rf --one-file-system "$chroot"
if [ ! -f "$cache" ]; then
    mkdir -p "$work/cache"
    debootstrap --variant=buildd --make-tarball="$cache" $suite "$work/tarball" $mirror >/dev/null
fi
debootstrap --variant=buildd --unpack-tarball="$cache" $suite "$chroot" $mirror >/dev/null
mount -t proc proc "$chroot/proc"
mount -t devpts devpts "$chroot/dev/pts"
# faketime's semaphores
mount -t tmpfs tmpfs "$chroot/dev/shm"
cat >"$chroot/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
SOURCES
mkdir -p "$chroot/build"
cp "$work/source/vellomar_$version.dsc" "$work/source/vellomar_$version.tar.xz" "$chroot/build/"
in_chroot "apt-get update -qq && apt-get upgrade -y -qq >/dev/null"

step "build 1: root, /build/first, umask 0022, C.UTF-8, UTC, with the build-time tests"
in_chroot "cd /build && mkdir first && dpkg-source -x vellomar_$version.dsc first/vellomar-$version >/dev/null &&
    apt-get build-dep -y -qq ./first/vellomar-$version >/dev/null &&
    cd first/vellomar-$version && umask 0022 && TZ=UTC DEB_BUILD_OPTIONS=parallel=$(nproc) \
    dpkg-buildpackage -us -uc -b >../build.log 2>&1" || { tail -60 "$chroot/build/first/build.log"; exit 1; }
grep -E "tests passed|tests failed" "$chroot/build/first/build.log"

step "build 2: another user and folder, $other_time, umask $other_umask, $other_locale, $other_zone, nocheck"
in_chroot "apt-get install -y -qq faketime >/dev/null && useradd --create-home builder &&
    mkdir -p /build/second/in/another/folder && chown -R builder /build/second &&
    cd /build/second/in/another/folder &&
    runuser -u builder -- dpkg-source -x /build/vellomar_$version.dsc vellomar-$version >/dev/null &&
    cd vellomar-$version && echo \"its clock: \$(runuser -u builder -- faketime $other_time date)\" &&
    runuser -u builder -- env LC_ALL=$other_locale TZ=$other_zone \
    DEB_BUILD_OPTIONS='nocheck parallel=$(nproc)' sh -c 'umask $other_umask &&
    faketime $other_time dpkg-buildpackage -us -uc -b -Pnocheck >../build.log 2>&1'" ||
    { tail -60 "$chroot/build/second/in/another/folder/build.log"; exit 1; }
same_files "$chroot/build/first" "$chroot/build/second/in/another/folder" "*.deb"

step "the arm64 cross-build"
in_chroot "dpkg --add-architecture arm64 && apt-get update -qq &&
    apt-get install -y -qq crossbuild-essential-arm64 >/dev/null &&
    cd /build && mkdir arm64 && dpkg-source -x vellomar_$version.dsc arm64/vellomar-$version >/dev/null &&
    apt-get build-dep -y -qq -a arm64 -P cross,nocheck ./arm64/vellomar-$version >/dev/null &&
    cd arm64/vellomar-$version && DEB_BUILD_OPTIONS='nocheck parallel=$(nproc)' \
    dpkg-buildpackage -a arm64 -Pcross,nocheck -us -uc -B >../build.log 2>&1" ||
    { tail -60 "$chroot/build/arm64/build.log"; exit 1; }
arm64_deb=$chroot/build/arm64/vellomar_${version}_arm64.deb
dpkg-deb -f "$arm64_deb" Architecture Depends

step "the arm64 vellomar-capture under qemu-aarch64, against the $host_arch one"
cp /usr/bin/qemu-aarch64-static "$chroot/usr/bin/"
capture_options="--size 800x600 --ticks 40 --seed 7"
in_chroot "cd /build && apt-get install -y -qq ./arm64/vellomar_${version}_arm64.deb >/dev/null &&
    qemu-aarch64-static -version | head -1 && file -L /usr/bin/vellomar-capture &&
    qemu-aarch64-static /usr/bin/vellomar-capture $capture_options --frame /build/arm64.png &&
    dpkg-deb -x first/vellomar_${version}_$host_arch.deb $host_arch-package &&
    $host_arch-package/usr/bin/vellomar-capture $capture_options --frame /build/$host_arch.png"
scripts/compare_pictures.py "$chroot/build/$host_arch.png" "$chroot/build/arm64.png" $arm64_tolerance
debian/tests/figure.py "$chroot/build/arm64.png"
unmount_chroot

step "the Windows savers and installer, built twice with SOURCE_DATE_EPOCH unset"
# The installer's side picture comes from the native vellomar-capture, so each tree builds it.
windows_build() {
    tree=$1
    rm -rf "$tree"
    scripts/source-tree.sh "$tree"
    (cd "$tree" && unset SOURCE_DATE_EPOCH && shift && "$@" sh -euc '
        cmake --preset native -DBUILD_TESTING=OFF >/dev/null
        nice cmake --build --preset native --target vellomar-capture >/dev/null
        cmake --preset windows64 >/dev/null
        nice cmake --build --preset windows64 --target vellomar >/dev/null
        cmake --preset windows >/dev/null
        nice cmake --build --preset windows --target vellomar installer >/dev/null')
    mkdir -p "$tree/out"
    cp "$tree/build/windows/vellomar.scr" "$tree/out/vellomar32.scr"
    cp "$tree/build/windows64/vellomar.scr" "$tree/out/vellomar64.scr"
    cp "$tree/build/windows/vellomar-setup.exe" "$tree/out/"
}
windows_build "$work/windows/first" env LC_ALL=C.UTF-8 TZ=UTC
windows_build "$work/windows/second/in/another/folder" env LC_ALL=$other_locale TZ=$other_zone \
    faketime $other_time sh -c "umask $other_umask && exec \"\$@\"" umask
same_files "$work/windows/first/out" "$work/windows/second/in/another/folder/out" "*"

step "distcheck passed"
