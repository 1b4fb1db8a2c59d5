#!/bin/sh
# scripts/source-tree.sh FOLDER: copies the files that git tracks (as they are in the work tree,
# with new files not yet ignored) into FOLDER, the tree of the source package.
set -eu
mkdir -p "$1"
git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - --ignore-failed-read -f - 2>/dev/null | tar -x -C "$1"
