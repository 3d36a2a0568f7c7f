#!/usr/bin/env python3
"""Draws the built-in base theme's textures into res/Duduz - Uvozuzu/ (common/ and fallback/).

Every image is drawn here from geometric shapes: each pixel is the coverage of a shape, sampled on a
4x4 grid inside the pixel, so edges are smooth. Shapes meant to be tinted by the theme are white; the
few that carry their own colour say so. Each image is written at 1x and 2x ("name@2x.png").
"""
import math
import pathlib
import sys

from png_writer import write_png

ROOT = pathlib.Path(__file__).resolve().parents[2] / "res" / "Duduz - Uvozuzu"
SAMPLES = 4


def render(size, scale, shade):
    """shade(x, y) -> (r, g, b, coverage) at a point of the 1x canvas; averaged over the samples."""
    width, height = size[0] * scale, size[1] * scale
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            total_a = 0.0
            total = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    r, g, b, a = shade(x, y)
                    total_a += a
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
            n = SAMPLES * SAMPLES
            alpha = total_a / n
            if total_a > 0:
                color = [round(c / total_a) for c in total]
            else:
                color = [255, 255, 255]
            row.append((color[0], color[1], color[2], round(alpha * 255)))
        rows.append(row)
    return width, height, rows


def save(relative, size, shade):
    for scale, suffix in ((1, ""), (2, "@2x")):
        width, height, rows = render(size, scale, shade)
        path = ROOT / (relative + suffix + ".png")
        write_png(path, width, height, rows)


# Shapes: functions of (x, y) giving coverage 0 or 1 at a point.

def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def ring(outer, inner):
    return lambda x, y: outer(x, y) and not inner(x, y)


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def polyline(points, width):
    def inside(x, y):
        return any(segment_distance(x, y, *points[i], *points[i + 1]) <= width / 2 for i in range(len(points) - 1))
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def paint(shape, color=(255, 255, 255)):
    return lambda x, y: (*color, 1.0 if shape(x, y) else 0.0)


def layered(*pairs):
    """(shape, colour) pairs, later ones on top."""
    def shade(x, y):
        for shape, color in reversed(pairs):
            if shape(x, y):
                return (*color, 1.0)
        return (255, 255, 255, 0.0)
    return shade


def folder_shape(dx=0.0, dy=0.0):
    tab = rounded_rect(1.5 + dx, 2.5 + dy, 7.5 + dx, 6 + dy, 1)
    body = rounded_rect(1.5 + dx, 4.5 + dy, 14.5 + dx, 13.5 + dy, 1.2)
    return union(tab, body)


def file_shape():
    outline = polyline([(3.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5), (3.5, 14.5), (3.5, 1.5)], 1.2)
    fold = polyline([(9.5, 1.5), (9.5, 4.5), (12.5, 4.5)], 1.2)
    lines = union(*[polyline([(5.5, y), (10.5, y)], 1.0) for y in (7.5, 9.5, 11.5)])
    return union(outline, fold, lines)


def shadow(x, y):
    # A soft shadow around a box that leaves 12 pixels at the sides, 10 above and 14 below (the
    # nine-patch margins), so that it falls a little lower than the popup over its centre.
    ox = max(12 - x, 0.0, x - 20) / 12
    oy = max((10 - y) / 10, 0.0, (y - 18) / 14)
    t = math.hypot(ox, oy)
    strength = max(0.0, 1.0 - t) ** 2 * 0.4
    return (0, 0, 0, strength)


def main():
    common = "common/"
    fallback = "fallback/"
    # Widget faces, tinted by the theme: a filled and an outlined rounded rectangle.
    save(common + "rounded_fill", (12, 12), paint(rounded_rect(0, 0, 12, 12, 3.5)))
    save(common + "rounded_border", (12, 12), paint(ring(rounded_rect(0, 0, 12, 12, 3.5),
                                                        rounded_rect(1, 1, 11, 11, 2.5))))
    # Check boxes and radio buttons: back, rim and mark.
    save(common + "checkbox_back", (13, 13), paint(rounded_rect(0, 0, 13, 13, 2.5)))
    save(common + "checkbox_border", (13, 13), paint(ring(rounded_rect(0, 0, 13, 13, 2.5),
                                                         rounded_rect(1, 1, 12, 12, 1.5))))
    check = polyline([(3.2, 6.8), (5.6, 9.2), (9.9, 3.9)], 1.7)
    save(common + "check_mark", (13, 13), paint(check))
    save(common + "check_mark_disabled", (13, 13), paint(check, (150, 150, 150)))
    save(common + "radio_back", (13, 13), paint(circle(6.5, 6.5, 6.5)))
    save(common + "radio_border", (13, 13), paint(ring(circle(6.5, 6.5, 6.5), circle(6.5, 6.5, 5.5))))
    save(common + "radio_dot", (13, 13), paint(circle(6.5, 6.5, 3.0)))
    # Small glyphs of buttons.
    save(common + "arrow_left", (12, 12), paint(polyline([(7.5, 2.5), (4, 6), (7.5, 9.5)], 1.6)))
    save(common + "arrow_right", (12, 12), paint(polyline([(4.5, 2.5), (8, 6), (4.5, 9.5)], 1.6)))
    save(common + "arrow_down", (12, 12), paint(polyline([(2.5, 4.5), (6, 8), (9.5, 4.5)], 1.6)))
    save(common + "close", (12, 12), paint(union(polyline([(3, 3), (9, 9)], 1.5), polyline([(9, 3), (3, 9)], 1.5))))
    save(common + "sidebar_button", (12, 12), paint(union(*[polyline([(2, y), (10, y)], 1.4) for y in (3, 6, 9)])))
    # Version control marks.
    save(common + "status_badge", (8, 8), paint(circle(4, 4, 3.5)))
    save(common + "branch", (16, 16), paint(union(
        ring(circle(5, 3.5, 2.2), circle(5, 3.5, 1.0)), ring(circle(5, 12.5, 2.2), circle(5, 12.5, 1.0)),
        ring(circle(11, 5.5, 2.2), circle(11, 5.5, 1.0)), polyline([(5, 5.5), (5, 10.5)], 1.2),
        polyline([(11, 7.5), (11, 8.5), (5.8, 10.6)], 1.2))))
    save(common + "gitignore", (16, 16), paint(union(ring(circle(8, 8, 6.5), circle(8, 8, 5.3)),
                                                     polyline([(3.6, 12.4), (12.4, 3.6)], 1.2))))
    # Removed lines of text areas: a diagonal hatch that tiles.
    save(common + "deleted_line", (8, 8), paint(lambda x, y: ((x + y) % 4) < 1.2))
    # The popup shadow: dark, its own colour.
    save(common + "linux_shadow", (32, 32), shadow)
    # The other platforms' shadows: compiling reads the textures of every popup_shadow rule before
    # the platform condition drops it, so each must exist.
    save(common + "mac_shadow", (32, 32), shadow)
    save(common + "windows_shadow", (32, 32), shadow)
    # Fallback file icons, tinted.
    save(fallback + "file", (16, 16), paint(file_shape()))
    save(fallback + "folder", (16, 16), paint(folder_shape()))
    # The placeholder of a folded region in the text: three dots, tinted by the scheme's fold marker.
    save(common + "fold", (17, 7), paint(union(*[circle(x, 3.5, 1.7) for x in (3.5, 8.5, 13.5)])))
    save(common + "fold_large", (48, 20), paint(union(*[circle(x, 10, 4.2) for x in (11, 24, 37)])))
    # Two folders, the one behind showing only its rim above and left of the front one.
    back = rounded_rect(0.5, 1.5, 12.5, 11, 1.2)
    save(fallback + "folder_dup", (16, 16), paint(union(folder_shape(1.5, 2),
                                                        minus(ring(back, rounded_rect(1.5, 2.5, 11.5, 10, 0.6)),
                                                              rounded_rect(2.5, 3.5, 16, 16, 0)))))
    # A folder with a dot running round it, one image per frame.
    for frame in range(20):
        angle = frame / 20 * 2 * math.pi
        dot = circle(8 + 2.6 * math.cos(angle), 9.2 + 2.2 * math.sin(angle), 1.3)
        save(fallback + "folder_loading_%02d" % frame, (16, 16), paint(minus(folder_shape(), dot)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
