#!/usr/bin/env python3
"""Turns a BSDIFF40 file into the update's patch stream: each control triple followed by its diff
and extra bytes, uncompressed and without a header."""
import bz2
import sys


def offset(raw):
    magnitude = int.from_bytes(raw[:7] + bytes([raw[7] & 0x7F]), "little")
    return -magnitude if raw[7] & 0x80 else magnitude


def main(source, target):
    data = open(source, "rb").read()
    if data[:8] != b"BSDIFF40":
        sys.exit("not a BSDIFF40 file")
    control_size, diff_size = offset(data[8:16]), offset(data[16:24])
    control = bz2.decompress(data[32:32 + control_size])
    diff = bz2.decompress(data[32 + control_size:32 + control_size + diff_size])
    extra = bz2.decompress(data[32 + control_size + diff_size:])
    out, d, e = bytearray(), 0, 0
    for at in range(0, len(control), 24):
        triple = control[at:at + 24]
        x, y = offset(triple[0:8]), offset(triple[8:16])
        out += triple + diff[d:d + x] + extra[e:e + y]
        d, e = d + x, e + y
    open(target, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
