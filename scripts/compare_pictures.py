#!/usr/bin/python3
"""compare_pictures.py FIRST SECOND TOLERANCE: passes when both pictures have one size and no
channel of any pixel differs by more than TOLERANCE levels; prints the largest difference and how
many pixels differ at all."""
import sys

from PIL import Image, ImageChops


def main(first_path, second_path, tolerance):
    first = Image.open(first_path).convert("RGB")
    second = Image.open(second_path).convert("RGB")
    if first.size != second.size:
        print("FAIL: %s is %dx%d, %s is %dx%d" % ((first_path,) + first.size + (second_path,) + second.size))
        return 1
    difference = ImageChops.difference(first, second)
    largest = max(high for _, high in difference.getextrema())
    differing = sum(1 for pixel in difference.getdata() if any(pixel))
    print("%s vs %s: %d of %d pixels differ, by at most %d levels (tolerance %d)"
          % (first_path, second_path, differing, first.size[0] * first.size[1], largest, tolerance))
    if largest > tolerance:
        print("FAIL: more than the tolerance")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
