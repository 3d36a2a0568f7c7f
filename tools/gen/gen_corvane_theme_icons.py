#!/usr/bin/env python3
"""Draws the icons of the shipped Corvane themes into res/Theme - Corvane/icons/ (and @2x).

Every icon is white so that the light and the dark theme tint it with their own ink; each is drawn
from the shape helpers of the base theme's textures on a 16 x 16 canvas unless said otherwise.
"""
import math
import pathlib
import sys

from png_writer import write_png
from gen_theme_textures import circle, minus, paint, polyline, render, ring, rounded_rect, union

ROOT = pathlib.Path(__file__).resolve().parents[2] / "res" / "Theme - Corvane" / "icons"
STROKE = 1.4


def save(name, size, shape):
    ROOT.mkdir(parents=True, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        width, height, rows = render(size, scale, paint(shape))
        write_png(ROOT / (name + suffix + ".png"), width, height, rows)


def arrow(points_from, points_to, head=3.5):
    """A shaft from one point to another with a two-stroke head at the second."""
    (ax, ay), (bx, by) = points_from, points_to
    angle = math.atan2(by - ay, bx - ax)
    left = (bx - head * math.cos(angle - math.pi / 4), by - head * math.sin(angle - math.pi / 4))
    right = (bx - head * math.cos(angle + math.pi / 4), by - head * math.sin(angle + math.pi / 4))
    return union(polyline([points_from, points_to], STROKE), polyline([left, points_to, right], STROKE))


def tray():
    return polyline([(2.5, 9.5), (2.5, 13.5), (13.5, 13.5), (13.5, 9.5)], STROKE)


def eye():
    lids = union(*[polyline([(1.5, 8), (4.5, 4.8 if up else 11.2), (8, 4 if up else 12),
                             (11.5, 4.8 if up else 11.2), (14.5, 8)], STROKE) for up in (True, False)])
    return union(lids, circle(8, 8, 2.2))


def main():
    save("side_bar", (16, 16), union(ring(rounded_rect(1.5, 2.5, 14.5, 13.5, 1.5), rounded_rect(2.9, 3.9, 13.1, 12.1, 0.5)),
                                     rounded_rect(2.5, 3.5, 6.5, 12.5, 0.3)))
    save("dropdown", (10, 10), polyline([(2, 3.5), (5, 6.5), (8, 3.5)], STROKE))
    save("back", (16, 16), arrow((13, 8), (3, 8)))
    save("forward", (16, 16), arrow((3, 8), (13, 8)))
    save("stash", (16, 16), union(tray(), arrow((8, 1.5), (8, 10))))
    save("pop_stash", (16, 16), union(tray(), arrow((8, 10.5), (8, 2))))
    save("pull", (16, 16), union(polyline([(2.5, 14), (13.5, 14)], STROKE), arrow((8, 1.5), (8, 11))))
    save("push", (16, 16), union(polyline([(2.5, 14), (13.5, 14)], STROKE), arrow((8, 11.5), (8, 2))))
    save("search", (16, 16), union(ring(circle(6.5, 6.5, 5), circle(6.5, 6.5, 3.6)), polyline([(10.2, 10.2), (14, 14)], 2.0)))
    save("more", (16, 16), union(*[circle(x, 8, 1.5) for x in (3, 8, 13)]))
    save("cancel", (12, 12), union(polyline([(3, 3), (9, 9)], STROKE), polyline([(9, 3), (3, 9)], STROKE)))
    save("plus", (12, 12), union(polyline([(6, 1.5), (6, 10.5)], STROKE), polyline([(1.5, 6), (10.5, 6)], STROKE)))
    save("minus", (12, 12), polyline([(1.5, 6), (10.5, 6)], STROKE))
    save("filter", (16, 16), polyline([(2, 3), (14, 3), (9.5, 8.5), (9.5, 13.5), (6.5, 12), (6.5, 8.5), (2, 3)], STROKE))
    save("ahead", (10, 10), arrow((5, 9), (5, 1.5), 3))
    save("behind", (10, 10), arrow((5, 1), (5, 8.5), 3))
    save("full_context", (16, 16), union(arrow((8, 8), (8, 1.5), 3), arrow((8, 8), (8, 14.5), 3)))
    save("visible", (16, 16), eye())
    save("hidden", (16, 16), union(minus(eye(), polyline([(2, 14), (14, 2)], 3.2)), polyline([(2.5, 13.5), (13.5, 2.5)], STROKE)))
    save("warning", (16, 16), union(polyline([(8, 1.5), (14.5, 14), (1.5, 14), (8, 1.5)], STROKE),
                                    polyline([(8, 6), (8, 9.5)], 1.6), circle(8, 11.8, 0.9)))
    save("submodule", (16, 16), union(ring(rounded_rect(1.5, 1.5, 14.5, 14.5, 2), rounded_rect(2.9, 2.9, 13.1, 13.1, 1)),
                                      rounded_rect(5, 5, 11, 11, 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
