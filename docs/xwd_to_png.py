#!/usr/bin/env python3
"""Converts a 24/32-bit TrueColor X window dump (as `xwd -root` writes it) to a PNG, optionally
cropped: xwd_to_png.py IN.xwd OUT.png [X Y WIDTH HEIGHT]."""
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"only 32-bit pixels are handled, this dump has {bits_per_pixel}")
    pixels = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    shifts = [(m & -m).bit_length() - 1 for m in masks]

    def rgb(x, y):
        (value,) = struct.unpack_from(order + "I", data, pixels + y * bytes_per_line + x * 4)
        return bytes((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, rgb


def write_png(path, width, height, row_bytes):
    raw = b"".join(b"\0" + row_bytes(y) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    data = open(sys.argv[1], "rb").read()
    width, height, rgb = read_xwd(data)
    x0, y0, w, h = 0, 0, width, height
    if len(sys.argv) == 7:
        x0, y0, w, h = (int(v) for v in sys.argv[3:7])
        w, h = min(w, width - x0), min(h, height - y0)
    write_png(sys.argv[2], w, h, lambda y: b"".join(rgb(x0 + x, y0 + y) for x in range(w)))


main()
