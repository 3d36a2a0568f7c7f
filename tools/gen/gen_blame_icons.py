#!/usr/bin/env python3
"""Draws the blame gutter's clock into res/Theme - Corvane/icon_recent.png (and @2x).

The clock is white so that the gutter tints it; its opacity there tells a line's age. It uses the
shape helpers of the theme textures: a ring with two hands, 20 x 18 at 1x.
"""
import pathlib

from png_writer import write_png
from gen_theme_textures import circle, polyline, render, ring, paint, union

ROOT = pathlib.Path(__file__).resolve().parents[2] / "res" / "Theme - Corvane"


def clock():
    cx, cy = 10.0, 9.0
    face = ring(circle(cx, cy, 7.5), circle(cx, cy, 6.0))
    hands = polyline([(cx, cy - 4.5), (cx, cy), (cx + 3.5, cy + 1.5)], 1.5)
    return union(face, hands)


def main():
    ROOT.mkdir(parents=True, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        width, height, rows = render((20, 18), scale, paint(clock()))
        write_png(ROOT / ("icon_recent" + suffix + ".png"), width, height, rows)


if __name__ == "__main__":
    main()
