#!/usr/bin/python3
"""figure.py PICTURE: passes when PICTURE shows the saver's figure where the saver puts it.

The figure is a disc of overlapping circles on black, brightest at its centre, and the camera
looks down on that centre: so the corners are black, the brightest pixels are bright, and their
middle is the picture's middle, within 3 % of its size.
"""
import sys

from PIL import Image

BRIGHTEST_SHARE = 0.97  # a pixel at least this share of the brightest one counts as the figure's middle
LEAST_BRIGHTEST = 150  # red + green + blue of the brightest pixel: the figure, not a dark screen
CENTRE_TOLERANCE = 0.03


def main(path):
    picture = Image.open(path).convert("RGB")
    width, height = picture.size
    pixels = picture.load()
    brightness = {(x, y): sum(pixels[x, y]) for x in range(width) for y in range(height)}
    corners = [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]
    faults = []
    if any(brightness[c] != 0 for c in corners):
        faults.append("corners are not black: %s" % [pixels[c] for c in corners])
    brightest = max(brightness.values())
    if brightest < LEAST_BRIGHTEST:
        faults.append("brightest pixel only %d" % brightest)
    middle = [p for p, b in brightness.items() if b >= brightest * BRIGHTEST_SHARE]
    centre_x = sum(x for x, _ in middle) / len(middle)
    centre_y = sum(y for _, y in middle) / len(middle)
    print("%s: %dx%d, brightest %d, its middle at (%.1f, %.1f)" % (path, width, height, brightest, centre_x, centre_y))
    if abs(centre_x - width / 2) > CENTRE_TOLERANCE * width or abs(centre_y - height / 2) > CENTRE_TOLERANCE * height:
        faults.append("the figure's middle is not the picture's")
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
