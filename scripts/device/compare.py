#!/usr/bin/env python3
"""Compares a screen captured from the emulated display with a reference
capture: prints the share of pixels that match within a small tolerance.

    compare.py <captured.png> <reference.png> [<difference.png>]

The display may be larger than the window; the window's 480 x 800 at the top
left corner is compared. A picture of the differing pixels goes to the third
file when one is named.
"""
import sys

from PIL import Image, ImageChops

captured = Image.open(sys.argv[1]).convert("RGB")
reference = Image.open(sys.argv[2]).convert("RGB")
captured = captured.crop((0, 0) + reference.size)
difference = ImageChops.difference(captured, reference).convert("L")
# Antialiased edges and dithering differ by a few levels between renderers.
tolerance = 48
histogram = difference.histogram()
same = sum(histogram[: tolerance + 1])
total = reference.size[0] * reference.size[1]
print(f"{100.0 * same / total:.1f}%")
if len(sys.argv) > 3:
    difference.point(lambda v: 255 if v > tolerance else 0).save(sys.argv[3])
