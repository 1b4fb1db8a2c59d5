#!/bin/sh
# One case of vellomar-xscreensaver-add: a ~/.xscreensaver before (none when the case has no
# `before`), the file expected after (unchanged when the case has no `after`), the entry
# number it reports for the new line, a text its message must hold (`message`), its arguments
# (`arguments`, none by default) and its exit status (`status`, 0 by default). A second run
# must change nothing.
#   xscreensaver_add_test.sh SCRIPT CASE_FOLDER
set -eu
script=$1
case_dir=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
file=$home/.xscreensaver
backup=$file.before-vellomar

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$case_dir/before" ] && cp "$case_dir/before" "$file"
expected=$case_dir/after
[ -f "$expected" ] || expected=$case_dir/before

arguments=
[ -f "$case_dir/arguments" ] && arguments=$(cat "$case_dir/arguments")
status=0
[ -f "$case_dir/status" ] && status=$(cat "$case_dir/status")

# $arguments unquoted: one argument per word.
run_it() {
    ran=0
    # shellcheck disable=SC2086
    said=$(HOME=$home "$script" $arguments 2>&1) || ran=$?
    echo "$said"
    [ "$ran" -eq "$status" ] || fail "exit status $ran on the $1 run, not $status"
}
run_it first
diff -u "$expected" "$file" || fail "the file differs from $expected"
if [ -f "$case_dir/after" ] && [ -f "$case_dir/before" ]; then
    cmp "$case_dir/before" "$backup" || fail "the backup is not the file as it was"
else
    [ ! -e "$backup" ] || fail "a backup was made although nothing was changed"
fi
if [ -f "$case_dir/position" ]; then
    position=$(cat "$case_dir/position")
    case $said in
    *"xscreensaver-command -select $position") ;;
    *) fail "the message does not give entry $position" ;;
    esac
fi

if [ -f "$case_dir/message" ]; then
    message=$(cat "$case_dir/message")
    case $said in
    *"$message"*) ;;
    *) fail "the message does not say: $message" ;;
    esac
fi

cp "$file" "$home/first"
[ -e "$backup" ] && cp "$backup" "$home/first-backup"
run_it second
cmp "$home/first" "$file" || fail "the second run changed the file"
[ ! -e "$backup" ] || cmp "$home/first-backup" "$backup" || fail "the second run changed the backup"
echo "PASS"
