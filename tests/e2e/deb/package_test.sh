#!/bin/sh
# The Debian package as users get it.
#   package_test.sh DEB contents|hardening|install_remove|install|purge
# contents: the paths that `dpkg-deb -c` lists are exactly those of contents.txt, and the control
#   fields that the package promises are there. hardening: hardening-check
#   passes on the packaged programs. install_remove: `dpkg -i` puts every path in place and
#   `dpkg --purge` leaves no file behind. install and purge: the fixture of the tests that need
#   the package installed.
# Exits 77 (skipped) when the package has not been built (./build.sh package makes it).
set -eu
deb=$1
step=$2
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -f "$deb" ]; then
    echo "no package at $deb: ./build.sh package makes it"
    exit 77
fi
installed() { dpkg-query -W -f='${Status}' vellomar 2>/dev/null | grep -q 'ok installed'; }
# dpkg, waiting while another one holds its lock.
dpkg_waiting() {
    tries=0
    until out=$(dpkg "$@" 2>&1); do
        case $out in
        *lock*) tries=$((tries + 1)); [ $tries -lt 300 ] || fail "dpkg stayed locked: $out"; sleep 1 ;;
        *) echo "$out" >&2; return 1 ;;
        esac
    done
}
need_root() { [ "$(id -u)" = 0 ] || { echo "needs root to install the package"; exit 77; }; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $step in
contents)
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sort >"$work/listed.txt"
    sort "$here/contents.txt" | diff -u - "$work/listed.txt" || fail "the package's paths differ"
    dpkg-deb -f "$deb" Section Recommends Architecture >"$work/fields.txt"
    printf 'Section: x11\nRecommends: xscreensaver\nArchitecture: %s\n' "$(dpkg --print-architecture)" |
        diff -u - "$work/fields.txt" || fail "fields"
    # Depends comes from dpkg-shlibdeps: the libraries the programs link, with versions.
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for library in 'libc6 (>= ' 'libstdc++6 (>= ' 'libx11-6' 'libgl1' 'libosmesa6 (>= ' 'libpng16-16 (>= ' \
        'libwayland-client0 (>= ' 'libwayland-egl1' 'libegl1' 'libopengl0'; do
        case $depends in *"$library"*) ;; *) fail "Depends lacks $library" ;; esac
    done
    [ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "no long description"
    # The man pages are gzipped and read as pages.
    folder=$work/package
    dpkg-deb -x "$deb" "$folder"
    for page in man6/vellomar.6.gz man1/vellomar-capture.1.gz man1/vellomar-xscreensaver-add.1.gz; do
        gzip -t "$folder/usr/share/man/$page" || fail "$page is not gzipped"
        warnings=$(man --warnings -l "$folder/usr/share/man/$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
    done
    ;;
hardening)
    folder=$work/package
    dpkg-deb -x "$deb" "$folder"
    # Control-flow protection stays out: Debian 12's dpkg-buildflags does not ask for it, and its
    # C start files (crt1.o, crti.o) lack the IBT/SHSTK note, so no program linked there has it
    # (/usr/bin/ls neither).
    hardening-check --nocfprotection "$folder/usr/libexec/xscreensaver/vellomar" \
        "$folder/usr/libexec/xscreensaver/vellomar-wayland" "$folder/usr/libexec/xscreensaver/vellomar-idle" \
        "$folder/usr/bin/vellomar-capture"
    ;;
install_remove)
    need_root
    trap 'installed && dpkg_waiting --purge vellomar; rm -rf "$work"' EXIT
    if installed; then dpkg_waiting --purge vellomar; fi
    # What dpkg and its triggers own: the package's paths and dpkg's own records.
    snapshot() { find /usr /etc /opt /var/lib/dpkg/info -xdev -print 2>/dev/null | sort; }
    snapshot >"$work/before.txt"
    dpkg_waiting -i "$deb"
    while read -r path; do
        [ -e "/${path#./}" ] || fail "/${path#./} is not there after dpkg -i"
    done <"$here/contents.txt"
    /usr/bin/vellomar-capture --help >/dev/null || fail "the installed vellomar-capture does not run"
    dpkg_waiting --purge vellomar
    snapshot >"$work/after.txt"
    diff -u "$work/before.txt" "$work/after.txt" || fail "dpkg --purge left the difference above"
    ;;
install)
    need_root
    if installed; then dpkg_waiting --purge vellomar; fi
    dpkg_waiting -i "$deb"
    ;;
purge)
    need_root
    if installed; then dpkg_waiting --purge vellomar; fi
    ;;
*)
    fail "unknown step $step"
    ;;
esac
echo "PASS"
