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


def blend(under, over, coverage):
    """Lays `over` on `under` with the given coverage (0..1)."""
    return tuple(round(u + (o - u) * coverage) for u, o in zip(under, over))


def pixel(x, y):
    # rounded tile, with a soft one-pixel rim
    r = 10
    cx = min(max(x, r), WIDTH - 1 - r)
    cy = min(max(y, r), HEIGHT - 1 - r)
    rim = math.hypot(x - cx, y - cy) - r
    if rim > 1:
        return (0, 0, 0, 0)
    tile = (40, 48, 56, 235)
    colour = tile
    # step bars along the bottom
    if 40 <= y < 54 and (x - 8) % 10 < 7 and 8 <= x < 130:
        step = (x - 8) // 10
        height = [10, 4, 7, 12, 5, 9, 3, 11, 6, 8, 4, 13][step % 12]
        if y >= 54 - height:
            colour = (0, 220, 230, 255)
    # a sine wave across the top half, drawn with a smooth edge so that it
    # stays clean when the window shows the logo at half size
    wave = 20 + 12 * math.sin((x - 6) / 126 * 2 * math.pi * 1.5)
    slope = 12 * 2 * math.pi * 1.5 / 126 * math.cos((x - 6) / 126 * 2 * math.pi * 1.5)
    distance = abs(y - wave) / math.sqrt(1 + slope * slope)
    coverage = min(max(2.2 - distance, 0.0), 1.0)
    if coverage > 0:
        colour = blend(colour, (255, 200, 40, 255), coverage)
    if rim > 0:
        colour = colour[:3] + (round(colour[3] * (1 - rim)),)
    return colour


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
