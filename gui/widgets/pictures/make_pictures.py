#!/usr/bin/env python3
"""Draws the widget kit's built-in pictures (Qt resources) as small PNG files.

Run from this folder after changing a drawing; the PNGs are kept in the repository so that the
build needs no Python. Plain standard library: the PNG is written by hand.
"""
import math
import struct
import zlib
from pathlib import Path


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def clear_text(x, y):
    """A grey disc with a white cross: the filter box's clear button."""
    cx = cy = 7.5
    d = math.hypot(x - cx, y - cy)
    if d > 7.5:
        return (0, 0, 0, 0)
    on_cross = abs((x - cx) - (y - cy)) < 1.2 or abs((x - cx) + (y - cy)) < 1.2
    if on_cross and d < 4.8:
        return (255, 255, 255, 255)
    return (140, 140, 140, 255)


def arrow_left(x, y):
    """A grey triangle pointing left: the collapsed side strip."""
    # Tip at (1, 5), base from (9, 0) to (9, 10).
    if x < 1 or x > 9:
        return (0, 0, 0, 0)
    half = (x - 1) * 5.0 / 8.0
    if abs(y - 5) <= half:
        return (110, 110, 110, 255)
    return (0, 0, 0, 0)


here = Path(__file__).resolve().parent
write_png(here / "Resources/images/win/cleartext.png", 16, 16, clear_text)
write_png(here / "resources/images/arrow_left.png", 10, 11, arrow_left)
