#!/bin/sh
# The formatter and the linter, on the files git tracks: clang-format (.clang-format) says which
# files differ from the style; clang-tidy (.clang-tidy) checks each source file once, with the
# headers it includes: those of the native build in build/native, then those only the Windows
# build compiles (the Win32 backend, the .scr's entry, the helpers of the Wine tests) in
# build/windows when that tree is configured. Ends with 1 on any finding. Needs the native build
# (cmake --build --preset native) for its compile_commands.json and generated headers.
# Usage: scripts/lint.sh [format|tidy]   (both when none is given)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}
status=0

# The tracked .cpp files that a tree's compile_commands.json compiles, relative to the checkout.
compiled_in() {
    python3 -c 'import json, os, sys
print("\n".join(sorted({os.path.relpath(e["file"], sys.argv[2]) for e in json.load(open(sys.argv[1]))})))' \
        "$1/compile_commands.json" "$root" | grep -Fx -f - "$tracked" || :
}

# clang-tidy on the given sources of one tree, $(nproc) at once, its log in the tree; prints the
# findings and returns 1 on any. The sources are given to run-clang-tidy as anchored patterns;
# the headers reported are the checkout's, not the system's nor those generated under build/.
tidy() {
    tree=$1 sources=$2
    shift 2
    [ -n "$sources" ] || return 0
    # shellcheck disable=SC2046
    nice run-clang-tidy-14 -p "$tree" -quiet -j "$(nproc)" -header-filter="^$root/(src|tests|bench|fuzz)/" "$@" \
        $(echo "$sources" | sed -e 's/[.+]/\\&/g' -e "s|^|^$root/|" -e 's/$/$/') >"$tree/clang-tidy.log" 2>&1 &&
        return 0
    # The findings, without the commands, counts and colours printed around them.
    sed 's/\x1b\[[0-9;]*m//g' "$tree/clang-tidy.log" |
        grep -v -e '^clang-tidy-14 ' -e 'warnings* generated' -e '^Suppressed ' -e '^Use -header-filter' \
            -e 'warnings* treated as errors' -e '^Enabled checks' -e '^Running clang-tidy'
    return 1
}

if [ "$what" = all ] || [ "$what" = format ]; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror || status=1
fi

if [ "$what" = all ] || [ "$what" = tidy ]; then
    [ -f build/native/compile_commands.json ] || {
        echo "lint: no build/native/compile_commands.json; build the native preset first" >&2
        exit 2
    }
    tracked=$(mktemp)
    trap 'rm -f "$tracked"' EXIT
    git ls-files -- '*.cpp' >"$tracked"
    native=$(compiled_in build/native)
    tidy build/native "$native" || status=1
    if [ -f build/windows/compile_commands.json ]; then
        # clang finds the MinGW headers by the compiler's name in the commands, but not its C++
        # library, which Debian keeps in a folder of the thread model's name: given as the compiler
        # itself lists it.
        cxx_dirs=$(i686-w64-mingw32-g++ -xc++ -E -v /dev/null 2>&1 | sed -n 's|^ \(/.*/include/c++.*\)$|\1|p')
        windows_only=$(compiled_in build/windows | grep -Fxv "$native" || :)
        # shellcheck disable=SC2046
        tidy build/windows "$windows_only" $(for d in $cxx_dirs; do echo "-extra-arg=-isystem$d"; done) || status=1
    fi
fi
exit $status
