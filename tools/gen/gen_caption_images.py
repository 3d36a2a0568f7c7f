#!/usr/bin/env python3
"""Draws the title bar's images and the program icon as PNG files.

Caption-button icons go to "res/Duduz - Uvozuzu/adaptive/": for each generation prefix (win7-,
win8-, win10-) the images "menu", "min", "max", "restore" and "close" at 100 %, 125 % ("@1.25x")
and 150 % ("@1.5x"), each exactly the device-pixel size the title bar lays it out at, drawn white
so that the bar's tint gives them their colour. Also the menu button's rounded background
("menu-bg.png") and the older generation's button backgrounds ("win7-bl", "win7-br", "win7-brl").

The program icon goes to "res/Default/Icons/": "corvane-16.png", "corvane-32.png" and
"corvane-48.png" (16 pixels times the scale rounded up).

Every shape is a signed-distance function sampled 4 x 4 times per pixel; the PNG writer is zlib's.
"""
import math
import pathlib

from png_writer import write_png

ROOT = pathlib.Path(__file__).resolve().parents[2]
ADAPTIVE = ROOT / "res" / "Duduz - Uvozuzu" / "adaptive"
ICONS = ROOT / "res" / "Default" / "Icons"
SAMPLES = 4

# Device-pixel sizes of variants 0, 1 and 2 (100 %, 125 %, 150 %), as the title bar lays them out.
FLAT_SIZES = {
    "menu": [(10, 8), (12, 10), (15, 11)],
    "min": [(10, 1), (12, 1), (15, 1)],
    "max": [(10, 10), (12, 12), (15, 15)],
    "restore": [(10, 10), (12, 12), (15, 15)],
    "close": [(10, 10), (12, 12), (15, 15)],
}
CLASSIC_SIZES = {
    7: {
        "menu": [(10, 8), (14, 10), (16, 12)],
        "min": [(10, 3), (15, 3), (16, 4)],
        "max": [(10, 8), (16, 12), (18, 14)],
        "restore": [(10, 10), (16, 15), (18, 16)],
        "close": [(9, 8), (13, 12), (16, 14)],
    },
    8: {
        "menu": [(10, 8), (14, 10), (16, 12)],
        "min": [(8, 2), (14, 3), (16, 3)],
        "max": [(10, 8), (15, 13), (18, 14)],
        "restore": [(10, 10), (15, 16), (18, 16)],
        "close": [(8, 7), (11, 10), (14, 12)],
    },
}
SUFFIXES = ["", "@1.25x", "@1.5x"]


def coverage(width, height, inside):
    """The fraction of each pixel's samples for which inside(x, y) holds."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                        hits += 1
            row.append(hits / (SAMPLES * SAMPLES))
        rows.append(row)
    return rows


def white(cover):
    return [[(255, 255, 255, round(c * 255)) for c in row] for row in cover]


def in_box(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def in_outline(x, y, x0, y0, x1, y1, stroke, top_stroke=None):
    top = stroke if top_stroke is None else top_stroke
    return in_box(x, y, x0, y0, x1, y1) and not in_box(x, y, x0 + stroke, y0 + top, x1 - stroke, y1 - stroke)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def in_rounded_box(x, y, x0, y0, x1, y1, radius, corners=(True, True, True, True)):
    """corners: top-left, top-right, bottom-right, bottom-left."""
    if not in_box(x, y, x0, y0, x1, y1):
        return False
    # Each corner's centre and the directions (-1 or 1) that lead from it into the corner.
    centres = [(x0 + radius, y0 + radius, -1, -1), (x1 - radius, y0 + radius, 1, -1),
               (x1 - radius, y1 - radius, 1, 1), (x0 + radius, y1 - radius, -1, 1)]
    for (cx, cy, sx, sy), rounded in zip(centres, corners):
        if rounded and (x - cx) * sx > 0 and (y - cy) * sy > 0:
            return math.hypot(x - cx, y - cy) <= radius
    return True


def stroke_width(size, flat):
    """One pixel on the flat generations; the older ones draw bolder glyphs that grow with size."""
    if flat:
        return 1
    return max(1, round(min(size) / 5))


def draw_icon(name, w, h, flat):
    s = stroke_width((w, h), flat)
    if name == "min":
        return coverage(w, h, lambda x, y: in_box(x, y, 0, h - min(h, max(s, 1 if flat else h)), w, h))
    if name == "max":
        top = s if flat else max(2, s + 1)
        return coverage(w, h, lambda x, y: in_outline(x, y, 0, 0, w, h, s, top))
    if name == "restore":
        back = max(2, round(w / 5))
        top = s if flat else max(2, s + 1)

        def inside(x, y):
            front = in_outline(x, y, 0, back, w - back, h, s, top)
            behind = in_outline(x, y, back, 0, w, h - back, s, top) and not in_box(x, y, 0, back, w - back, h)
            return front or behind

        return coverage(w, h, inside)
    if name == "close":
        half = (0.5 if flat else s * 0.7) + 0.1

        def inside(x, y):
            d1 = segment_distance(x, y, 0.5, 0.5, w - 0.5, h - 0.5)
            d2 = segment_distance(x, y, w - 0.5, 0.5, 0.5, h - 0.5)
            return min(d1, d2) <= half

        return coverage(w, h, inside)
    if name == "menu":
        bar = max(1, round(h / 8)) if flat else max(2, round(h / 5))
        rows = [0, (h - bar) / 2, h - bar]
        rows = [round(r) for r in rows]
        return coverage(w, h, lambda x, y: any(in_box(x, y, 0, r, w, r + bar) for r in rows))
    raise ValueError(name)


def caption_images():
    for generation, prefix in [(7, "win7-"), (8, "win8-"), (10, "win10-")]:
        sizes = FLAT_SIZES if generation >= 10 else CLASSIC_SIZES[generation]
        for name, variants in sizes.items():
            for (w, h), suffix in zip(variants, SUFFIXES):
                write_png(ADAPTIVE / f"{prefix}{name}{suffix}.png", w, h, white(draw_icon(name, w, h, generation >= 10)))


def backgrounds():
    # Cut into nine cells 6 pixels from each edge by the menu button.
    write_png(ADAPTIVE / "menu-bg.png", 16, 16,
              white(coverage(16, 16, lambda x, y: in_rounded_box(x, y, 0, 0, 16, 16, 4))))
    # The older generation's caption buttons: the minimise button rounds the strip's bottom-left
    # corner, the close button its bottom-right one, or both when it stands alone.
    shapes = {"bl": (False, False, False, True), "br": (False, False, True, False),
              "brl": (False, False, True, True)}
    for name, corners in shapes.items():
        write_png(ADAPTIVE / f"win7-{name}.png", 12, 12,
                  white(coverage(12, 12, lambda x, y, c=corners: in_rounded_box(x, y, 0, 0, 12, 12, 3, c))))


def program_icon(side):
    """A rounded square with a branch: a trunk, a side branch that rejoins it, and three commits."""
    u = side / 16
    background = (44, 110, 99)
    mark = (255, 255, 255)

    def tile(x, y):
        return in_rounded_box(x, y, 0, 0, side, side, 3.5 * u)

    trunk_x = 5.5 * u
    branch_x = 10.5 * u
    dots = [(trunk_x, 4 * u, 1.9 * u), (branch_x, 7.5 * u, 1.9 * u), (trunk_x, 12 * u, 1.9 * u)]

    def drawn(x, y):
        line = 0.75 * u
        if segment_distance(x, y, trunk_x, 2.5 * u, trunk_x, 13.5 * u) <= line:
            return True
        if segment_distance(x, y, trunk_x, 4 * u, branch_x, 7.5 * u) <= line:
            return True
        if segment_distance(x, y, branch_x, 7.5 * u, trunk_x, 12 * u) <= line:
            return True
        return any(math.hypot(x - cx, y - cy) <= r for cx, cy, r in dots)

    tile_cover = coverage(side, side, tile)
    mark_cover = coverage(side, side, lambda x, y: tile(x, y) and drawn(x, y))
    rows = []
    for trow, mrow in zip(tile_cover, mark_cover):
        row = []
        for t, m in zip(trow, mrow):
            mix = m / t if t > 0 else 0
            rgb = tuple(round(b + (k - b) * mix) for b, k in zip(background, mark))
            row.append(rgb + (round(t * 255),))
        rows.append(row)
    write_png(ICONS / f"corvane-{side}.png", side, side, rows)


def main():
    caption_images()
    backgrounds()
    for side in (16, 32, 48):
        program_icon(side)


if __name__ == "__main__":
    main()
