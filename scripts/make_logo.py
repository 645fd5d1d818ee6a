#!/usr/bin/env python3
"""Draws the plug-in's logo (138 x 60, 8-bit RGBA) as resources/logo.png.

The logo is a rounded tile with a wave and a row of step bars, drawn with
plain arithmetic so that no imaging library is needed.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 138, 60


def pixel(x, y):
    # rounded tile
    r = 10
    cx = min(max(x, r), WIDTH - 1 - r)
    cy = min(max(y, r), HEIGHT - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # step bars along the bottom
    if 40 <= y < 54 and (x - 8) % 10 < 7 and 8 <= x < 130:
        step = (x - 8) // 10
        height = [10, 4, 7, 12, 5, 9, 3, 11, 6, 8, 4, 13][step % 12]
        if y >= 54 - height:
            return (0, 220, 230, 255)
    # a sine wave across the top half
    wave = 20 + 12 * math.sin((x - 6) / 126 * 2 * math.pi * 1.5)
    if abs(y - wave) < 2.2:
        return (255, 200, 40, 255)
    return (40, 48, 56, 235)


def main(path):
    rows = b"".join(
        b"\x00" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT)
    )

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/logo.png")
