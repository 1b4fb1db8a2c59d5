#!/bin/bash
# A built vellomar.scr, read back without Wine: a GUI program, PE32 for i386 from the 32-bit
# build or PE32+ for x86-64 from the 64-bit one (VELLOMAR_SCR_BITS), that needs no DLL of the
# compiler's and carries no link time (so that two builds give the same bytes), with the description string 1, icon groups 107 and 108 of eight images each, a
# version resource with the project's version, and a manifest asking for asInvoker without
# uiAccess and declaring per-monitor DPI awareness.
set -uo pipefail
scr=${VELLOMAR_SCR:?}
version=${VELLOMAR_VERSION:?}
bits=${VELLOMAR_SCR_BITS:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source-path=SCRIPTDIR source=built.sh
. "$(dirname "$0")/built.sh"
skip_unless_built "${VELLOMAR_SCR_PRESET:?}=$scr"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# bits | binutils of the target | objdump's format | optional header magic
case $bits in
32) tools=i686-w64-mingw32 format=pei-i386 magic='010b[[:space:]]+\(PE32\)' ;;
64) tools=x86_64-w64-mingw32 format=pei-x86-64 magic='020b[[:space:]]+\(PE32\+\)' ;;
*) fail "VELLOMAR_SCR_BITS is $bits, expected 32 or 64" ;;
esac
headers=$($tools-objdump -p "$scr")
grep -q "file format $format\$" <<<"$headers" || fail "not a PE program of format $format"
grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || fail "not the optional header of a $bits-bit program"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program"
# The COFF header's TimeDateStamp: 8 bytes into the header that the word at 0x3c points to.
pe_header=$(od -An -tu4 -j 60 -N 4 "$scr" | tr -d ' ')
link_time=$(od -An -tu4 -j $((pe_header + 8)) -N 4 "$scr" | tr -d ' ')
[ "$link_time" = 0 ] || fail "the PE header carries the link time $link_time"
imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "advapi32.dll comctl32.dll gdi32.dll glu32.dll kernel32.dll msvcrt.dll opengl32.dll user32.dll " ] ||
    fail "imports: $imports"

# String 1 lives in block 1 of the string table: 16 counted UTF-16 strings, of which it is the
# second, after an empty string 0.
wrestool -x --raw --type=6 --name=1 "$scr" >"$work/strings" || fail "no string table block 1"
[ "$(head -c 2 "$work/strings" | od -An -tu2 | tr -d ' ')" = 0 ] || fail "string 0 is not empty"
length=$(tail -c +3 "$work/strings" | head -c 2 | od -An -tu2 | tr -d ' ')
text=$(tail -c +5 "$work/strings" | head -c $((2 * length)) | iconv -f UTF-16LE -t UTF-8)
[ "$text" = "Vellomar (additive)" ] || fail "string 1 is \"$text\""

expected_images="16x16x4 16x16x8 16x16x32 32x32x4 32x32x8 32x32x32 48x48x8 48x48x32"
for group in 107 108; do
    wrestool -x --type=group_icon --name=$group "$scr" >"$work/$group.ico" || fail "no icon group $group"
    images=$(icotool -l "$work/$group.ico" |
        sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2x\3/' | sort -t x -k1,1n -k3,3n | tr '\n' ' ')
    [ "$images" = "$expected_images " ] || fail "icon group $group holds: $images"
done

# The version resource, decompiled by windres: the fixed part holds four numbers (those that the
# project version leaves out are 0), the strings the version as the project writes it.
IFS=. read -r -a parts <<<"$version.0.0.0"
numbers="${parts[0]}, ${parts[1]}, ${parts[2]}, ${parts[3]}"
$tools-windres -i "$scr" -O rc >"$work/resources.rc" 2>"$work/windres.log" || fail "windres cannot read the resources"
version_resource=$(sed -n '/^1 VERSIONINFO$/,/^END$/p' "$work/resources.rc")
echo "$version_resource"
for line in " FILEVERSION $numbers" " PRODUCTVERSION $numbers" \
    '      VALUE "FileDescription", "Vellomar (additive)"' '      VALUE "ProductName", "Vellomar"' \
    "      VALUE \"FileVersion\", \"$version\"" "      VALUE \"ProductVersion\", \"$version\"" \
    '    VALUE "Translation", 0x409, 1200'; do
    grep -qxF "$line" <<<"$version_resource" || fail "the version resource lacks: $line"
done

wrestool -x --raw --type=24 --name=1 "$scr" >"$work/manifest" || fail "no manifest 1"
grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$work/manifest" ||
    fail "the manifest does not ask for asInvoker without uiAccess"
# The loader takes the manifest's processor from the program's own: x86 for PE32, amd64 for PE32+.
architecture=$([ "$bits" = 32 ] && echo x86 || echo amd64)
grep -q "<assemblyIdentity [^>]*processorArchitecture=\"$architecture\"" "$work/manifest" ||
    fail "the manifest does not name the processor $architecture"
# The DPI elements count only in their namespaces, inside application/windowsSettings.
settings=$(tr -s ' \n' ' ' <"$work/manifest" | sed 's/> </></g' |
    grep -o '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>.*</windowsSettings>')
grep -qF '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' <<<"$settings" ||
    fail "the manifest does not declare dpiAware true/pm: $settings"
grep -qF '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2,' <<<"$settings" ||
    fail "the manifest does not declare dpiAwareness PerMonitorV2 first: $settings"
echo "resources ($bits-bit): string 1, icon groups 107 and 108, version $version, manifest"
