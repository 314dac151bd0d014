#!/usr/bin/env python3
"""Compares two editor previews of the same size, region by region.

    compare_previews.py REFERENCE.png CANDIDATE.png

Both images are the editor at one size, rendered by two builds of the plug-in (for instance
against two framework versions). Fonts may be rasterised a little differently, so single
pixels may differ at the edges of shapes and letters; a missing letter, a missing element or
one that moved changes many pixels of its region by a lot, and fails.

For each named region of the faceplate, and for each tile of a grid over the whole editor,
the script prints the mean absolute difference of the luminance (0 to 255), the share of
pixels whose luminance differs by more than STRONG levels, and the difference of the regions'
mean luminance. A region fails when the share of strongly different pixels exceeds its
tolerance or its mean luminance moved by more than MEAN_SHIFT levels.
"""

import sys

import numpy as np
from PIL import Image

DESIGN_WIDTH, DESIGN_HEIGHT = 1536, 800

# Luminance differences above this count as "strong": more than anti-aliasing gives.
STRONG = 96
# Largest share of strongly different pixels in a lettering region and in a grid tile.
LETTERING_TOLERANCE = 0.04
TILE_TOLERANCE = 0.03
# The trim labels are small: a missing "+" changes about 1 % of their pixels.
LABEL_TOLERANCE = 0.006
# Largest change of a region's mean luminance.
MEAN_SHIFT = 8.0

# The faceplate's lettering and controls, in design units (x, y, width, height).
REGIONS = {
    "name plate VESK": (188, 64, 205, 46),
    "name plate Q84D": (188, 110, 78, 24),
    "name plate OPTICAL SATURATOR": (274, 110, 320, 24),
    "title TONE CELLS": (158, 136, 500, 36),
    "title OPTICAL STAGE": (718, 136, 622, 36),
    "LOW CELL knob and scale": (101, 186, 190, 210),
    "MID CELL knob and scale": (301, 186, 190, 210),
    "HF CELL knob and scale": (501, 186, 190, 210),
    "LDR DEPTH knob and scale": (741, 186, 190, 210),
    "MIX knob and scale": (1152, 186, 190, 210),
    "THERMAL switch and legend": (964, 186, 152, 170),
    "LAMP DRIVE switch and legend": (964, 353, 152, 170),
    "input trim and scale": (66, 576, 182, 160),
    "input trim label -18": (84, 708, 40, 16),
    "input trim label +18": (190, 708, 40, 16),
    "output trim and scale": (1284, 576, 182, 160),
    "output trim label -18": (1302, 708, 40, 16),
    "output trim label +18": (1408, 708, 40, 16),
    "rail INPUT (meter)": (456, 570, 86, 18),
    "rail OUTPUT (meter)": (995, 570, 92, 18),
    "rail OVERSAMPLING": (675, 594, 186, 22),
    "oversampling switch and legend": (713, 618, 112, 90),
    "pilot lamp and ON": (262, 652, 48, 64),
    "maker line": (500, 764, 540, 14),
    "logo": (110, 72, 52, 52),
    "input meter": (364, 578, 258, 164),
    "output meter": (908, 578, 258, 164),
    "gain reduction meter": (1344, 156, 126, 340),
}

TILE_COLUMNS, TILE_ROWS = 16, 10


def luminance(path):
    rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
    return 0.2126 * rgb[..., 0] + 0.7152 * rgb[..., 1] + 0.0722 * rgb[..., 2]


def statistics(reference, candidate, box):
    x0, y0, x1, y1 = box
    a = reference[y0:y1, x0:x1]
    b = candidate[y0:y1, x0:x1]
    difference = np.abs(a - b)
    return difference.mean(), (difference > STRONG).mean(), abs(a.mean() - b.mean())


def pixel_box(design_box, scale):
    x, y, w, h = design_box
    return (int(np.floor(x * scale)), int(np.floor(y * scale)),
            int(np.ceil((x + w) * scale)), int(np.ceil((y + h) * scale)))


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2

    reference, candidate = luminance(sys.argv[1]), luminance(sys.argv[2])
    if reference.shape != candidate.shape:
        print(f"FAIL: the previews differ in size: {reference.shape[1]} x {reference.shape[0]} "
              f"and {candidate.shape[1]} x {candidate.shape[0]}")
        return 1

    height, width = reference.shape
    scale = min(width / DESIGN_WIDTH, height / DESIGN_HEIGHT)
    failures = []

    print(f"{width} x {height}: mean |difference| {np.abs(reference - candidate).mean():.2f}, "
          f"strongly different pixels {(np.abs(reference - candidate) > STRONG).mean():.2%}")
    print(f"{'region':34} {'mean |diff|':>11} {'strong':>8} {'mean shift':>10}")

    def check(name, box, tolerance, show):
        mean_difference, strong, shift = statistics(reference, candidate, box)
        failed = strong > tolerance or shift > MEAN_SHIFT
        if show or failed:
            print(f"{name:34} {mean_difference:11.2f} {strong:8.2%} {shift:10.2f}{'  FAIL' if failed else ''}")
        if failed:
            failures.append(name)

    for name, design_box in REGIONS.items():
        tolerance = LABEL_TOLERANCE if "label" in name else LETTERING_TOLERANCE
        check(name, pixel_box(design_box, scale), tolerance, True)

    worst = (0.0, "")
    for row in range(TILE_ROWS):
        for column in range(TILE_COLUMNS):
            box = (column * width // TILE_COLUMNS, row * height // TILE_ROWS,
                   (column + 1) * width // TILE_COLUMNS, (row + 1) * height // TILE_ROWS)
            name = f"tile {column},{row}"
            check(name, box, TILE_TOLERANCE, False)
            worst = max(worst, (statistics(reference, candidate, box)[1], name))
    print(f"grid of {TILE_COLUMNS} x {TILE_ROWS} tiles: the most strongly different pixels in {worst[1]}: {worst[0]:.2%}")

    if failures:
        print(f"FAIL: {len(failures)} region(s) differ beyond anti-aliasing: {', '.join(failures)}")
        return 1
    print("the previews match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
