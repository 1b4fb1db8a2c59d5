#!/bin/sh
# Installs what building and testing Vellomar needs on Debian 12, and nothing that is there
# already. Usage: scripts/setup.sh build|package|test|bench|soak|fuzz|mutants|distcheck   (build:
# compilers and libraries; package: also NSIS and the Debian packaging tools (build-essential,
# which dpkg-buildpackage checks for, debhelper, lintian);
# test: also autopkgtest, Wine, Xvfb, Xorg's dummy driver, headless sway and cage (with the Xwayland that cage
# needs to start), weston and KWin (on a session bus of its own), mutter and GNOME Shell (with
# sd-bus for the tests' client of their bus), GNOME's session manager and its ScreenSaver proxy,
# Python's D-Bus bindings for the stubs of desktop services, systemd-analyze for the idle watch's
# unit, gsettings and GNOME's schemas for the desktop's blank time, the sanitizer and fuzzing
# runtimes, the tools the end-to-end tests drive, and clang-format and clang-tidy for
# scripts/lint.sh;
# bench: also Xvfb, xdotool, ImageMagick, headless sway with grim, KWin, and 64-bit
# Wine for bench/wine_cpu.sh; soak: what scripts/soak.sh needs; fuzz: clang and libFuzzer for
# ./build.sh fuzz; mutants: what test needs, and Python for scripts/mutants.py; distcheck: what
# package needs, debootstrap for the clean chroot, qemu's aarch64 emulator, faketime and
# diffoscope for the reproducibility comparison). Needs root for apt.
set -eu
profile=${1:-build}

build_packages="cmake ninja-build g++ pkg-config git x11-utils
  libosmesa6-dev libglu1-mesa-dev libgl-dev libx11-dev libpng-dev
  libgtest-dev libbenchmark-dev dpkg-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols libegl-dev libxss-dev libxext-dev libsystemd-dev
  libxkbcommon-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64"
# ImageMagick makes the installer's side picture; debhelper builds the Debian package from
# debian/, lintian checks it.
package_packages="nsis imagemagick build-essential debhelper devscripts lintian"
# Wine: the i386 loader with 32-bit Mesa for WGL, the native wineserver of wine64, and qemu's
# i386 emulator for kernels that refuse 32-bit programs. Xorg's dummy driver and xrandr give the
# tests several monitors.
test_packages="xvfb xauth xdotool imagemagick icoutils file procps valgrind xscreensaver openbox python3-pil
  xserver-xorg-video-dummy x11-xserver-utils
  wine wine64 wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 qemu-user-static
  clang-14 libclang-rt-14-dev libfuzzer-14-dev autopkgtest
  sway grim wtype swayidle libwlroots-dev cage xwayland
  weston kwin-wayland dbus-daemon mutter gnome-shell libsystemd-dev gnome-session-bin systemd
  libglib2.0-bin gsettings-desktop-schemas gnome-settings-daemon python3-dbus python3-gi
  python3-dbusmock clang-format-14 clang-tidy-14"
bench_packages="xvfb xauth xdotool imagemagick procps wine wine64 libgl1-mesa-dri sway grim
  kwin-wayland dbus-daemon"
soak_packages="xvfb xauth procps gnuplot-nox"
fuzz_packages="clang-14 libclang-rt-14-dev libfuzzer-14-dev"
mutants_packages="python3"
distcheck_packages="debootstrap qemu-user-static faketime diffoscope-minimal python3-pil"

case $profile in
  build) wanted=$build_packages ;;
  package) wanted="$build_packages $package_packages" ;;
  test) wanted="$build_packages $package_packages $test_packages" ;;
  bench) wanted="$build_packages $bench_packages" ;;
  soak) wanted="$build_packages $soak_packages" ;;
  fuzz) wanted="$build_packages $fuzz_packages" ;;
  mutants) wanted="$build_packages $package_packages $test_packages $mutants_packages" ;;
  distcheck) wanted="$build_packages $package_packages $distcheck_packages" ;;
  *) echo "usage: $0 build|package|test|bench|soak|fuzz|mutants|distcheck" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  case $p in *:i386) need_i386=1 ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$missing; run $0 $profile as root to install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ "${need_i386:-0}" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
