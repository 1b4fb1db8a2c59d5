#!/bin/sh
# Draws the saver's icon from its own overlap image, as the display settings show it: the grey
# coverage counts in a warm tint on a round, otherwise transparent field. Writes
# resources/vellomar.ico with the eight images of both icon groups: 16 and 32 px in 16 colours,
# 16, 32 and 48 px in 256 colours and in 32-bit colour with alpha.
# Usage: scripts/make-icons.sh [path to vellomar-capture]   (needs ImageMagick and icoutils)
set -eu
cd "$(dirname "$0")/.."
capture=${1:-build/native/src/programs/capture/vellomar-capture}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$capture" --overlap "$work/overlap.png"

# Grey levels stretched over the range the disc uses; alpha cut to the disc.
convert "$work/overlap.png" -channel RGB -level 25%,90% \
  -channel R -evaluate multiply 1.0 -channel G -evaluate multiply 0.72 -channel B -evaluate multiply 0.35 \
  -channel A -threshold 0 +channel "$work/tinted.png"

images=""
for size in 16 32 48; do
  convert "$work/tinted.png" -resize "${size}x${size}" "$work/rgba-$size.png"
  convert "$work/rgba-$size.png" -channel A -threshold 50% +channel +dither -colors 255 "$work/p8-$size.png"
  images="$images -b 8 $work/p8-$size.png -b 32 $work/rgba-$size.png"
  if [ "$size" != 48 ]; then
    convert "$work/rgba-$size.png" -channel A -threshold 50% +channel +dither -colors 15 "$work/p4-$size.png"
    images="$images -b 4 $work/p4-$size.png"
  fi
done
# shellcheck disable=SC2086
icotool -c -o resources/vellomar.ico $images
icotool -l resources/vellomar.ico
