#!/usr/bin/env python3
"""Draws the live view's built-in pictures (Qt resources) as small PNG files.

Run from this folder after changing a drawing; the PNGs are kept in the repository so that the
build needs no Python. Plain standard library: the PNG is written by hand. Every picture is a
simple glyph on a transparent ground: light strokes for the dark video strip, a round pad for the
PTZ cursors.
"""
import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent / "resources" / "images"


def write_png(name, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / name).write_bytes(png)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def glyph(name, size, colour, shapes):
    """shapes: list of ("line", ax, ay, bx, by, width) / ("disc", cx, cy, r) / ("ring", cx, cy, r, w) /
    ("rect", x0, y0, x1, y1) in a 0..1 unit square."""
    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        for s in shapes:
            kind = s[0]
            hit = False
            if kind == "line":
                hit = seg_dist(u, v, *s[1:5]) <= s[5] / 2
            elif kind == "disc":
                hit = math.hypot(u - s[1], v - s[2]) <= s[3]
            elif kind == "ring":
                hit = abs(math.hypot(u - s[1], v - s[2]) - s[3]) <= s[4] / 2
            elif kind == "rect":
                hit = s[1] <= u <= s[3] and s[2] <= v <= s[4]
            if hit:
                return (*colour, 255)
        return (0, 0, 0, 0)
    write_png(name, size, size, pixel)


LIGHT = (235, 238, 242)
ON = (90, 200, 255)

# The live window's strip buttons and the grid tool bar's window buttons come from the skin's icon
# theme, rendered at build time by gui/app/skin/make_default_skin.py --strip.

# The playback window's controls (made only by its unused set-up).
glyph("pause.png", 20, LIGHT, [("rect", .28, .25, .42, .75), ("rect", .58, .25, .72, .75)])
glyph("play.png", 20, LIGHT, [("line", .32, .22, .32, .78, .1), ("line", .32, .22, .75, .5, .1),
                              ("line", .32, .78, .75, .5, .1)])
for state, colour in (("normal", LIGHT), ("press", ON)):
    glyph("stop_%s.png" % state, 20, colour, [("rect", .28, .28, .72, .72)])
    glyph("fast_%s.png" % state, 20, colour, [("line", .2, .25, .5, .5, .1), ("line", .2, .75, .5, .5, .1),
                                              ("line", .5, .25, .8, .5, .1), ("line", .5, .75, .8, .5, .1)])
    glyph("slow_%s.png" % state, 20, colour, [("line", .8, .25, .5, .5, .1), ("line", .8, .75, .5, .5, .1),
                                              ("line", .5, .25, .2, .5, .1), ("line", .5, .75, .2, .5, .1)])
for base, shapes in (("play_open", [("rect", .15, .3, .85, .8), ("rect", .15, .22, .45, .3)]),
                     ("play_screenshot", [("rect", .15, .32, .85, .78), ("ring", .5, .55, .14, .08)]),
                     ("play_save", [("rect", .2, .2, .8, .8), ("rect", .32, .2, .68, .42)])):
    glyph(base + ".png", 20, LIGHT, shapes)
    glyph(base + "_press.png", 20, ON, shapes)

# Split buttons of the grid tool bar: button N shows the N-th split (1, 4, 6, 8, 9, 16 windows).
SPLITS = {1: 1, 2: 2, 3: 6, 4: 8, 5: 3, 6: 4}


def split_picture(n, pressed):
    cells = SPLITS[n]
    ground = (200, 205, 212) if pressed else (240, 242, 245)
    line = (60, 90, 130)

    def pixel(x, y):
        if not (10 <= x <= 30 and 4 <= y <= 20):
            return (*ground, 255)
        if x in (10, 30) or y in (4, 20):
            return (*line, 255)
        if cells in (2, 3, 4):
            step_x, step_y = 20 / cells, 16 / cells
            if any(abs(x - (10 + i * step_x)) < .5 for i in range(1, cells)) or \
                    any(abs(y - (4 + i * step_y)) < .5 for i in range(1, cells)):
                return (*line, 255)
        if cells in (6, 8):
            big = 2 if cells == 6 else 3
            k = big + 1
            sx, sy = 20 / k, 16 / k
            on_col = any(abs(x - (10 + i * sx)) < .5 for i in range(1, k))
            on_row = any(abs(y - (4 + i * sy)) < .5 for i in range(1, k))
            inside_big = x < 10 + big * sx and y < 4 + big * sy
            if (on_col or on_row) and not inside_big:
                return (*line, 255)
        return (*ground, 255)
    write_png("button%d %s.png" % (n, "press" if pressed else "normal"), 41, 25, pixel)


for n in SPLITS:
    split_picture(n, False)
    split_picture(n, True)

# PTZ cursors, 32 x 32 with the hot spot in the middle: a pad with the arrow of the zone.
ARROWS = {"ptzup": (0, -1), "ptzdown": (0, 1), "ptzleft": (-1, 0), "ptzright": (1, 0), "ptzleftup": (-1, -1),
          "ptzleftdown": (-1, 1), "ptzrightup": (1, -1), "ptzrightdown": (1, 1)}


def cursor(name, direction):
    def pixel(x, y):
        u, v = x - 15.5, y - 15.5
        r = math.hypot(u, v)
        if direction is None:
            if r <= 4:
                return (255, 255, 255, 255)
            if r <= 6:
                return (20, 20, 20, 255)
            return (0, 0, 0, 0)
        dx, dy = direction
        n = math.hypot(dx, dy)
        dx, dy = dx / n, dy / n
        along = u * dx + v * dy
        across = abs(-u * dy + v * dx)
        # A triangle pointing away from the middle.
        if 2 <= along <= 14 and across <= (14 - along) * 0.7:
            edge = across >= (14 - along) * 0.7 - 1.5 or along <= 3
            return (20, 20, 20, 255) if edge else (255, 255, 255, 255)
        return (0, 0, 0, 0)
    write_png(name + ".png", 32, 32, pixel)


cursor("ptzcenter", None)
for name, direction in ARROWS.items():
    cursor(name, direction)
