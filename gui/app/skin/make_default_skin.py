#!/usr/bin/env python3
"""Draws the default skin's pictures and the alarm sounds (standard library only).

Run from anywhere: python3 gui/app/skin/make_default_skin.py
Writes gui/app/skin/default/{icons,buttons,logos,image}/ and gui/app/sound/en_us/*.wav. The
pictures are plain: a rounded tile in a colour of their family with a light mark, enough for a
person to tell the buttons apart. skin.xml and style.ss are kept by hand beside them.
"""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN = os.path.join(HERE, "default")
SOUND = os.path.join(os.path.dirname(HERE), "sound", "en_us")

ICONS = ["tarvo", "IPC_Connected", "IPC_Disconnected", "IPC_RealPlayed", "DVR_Connected", "DVR_Disconnected",
         "Channel_Connected", "Channel_Disconnected", "Group", "View", "wnd_backgroud", "extend",
         "PanelLeftArrow", "PanelRightArrow", "iris_narrow", "iris_enlarg", "image_narrow", "image_enlarg",
         "focus_narrow", "focus_enlarg"]
BUTTONS = ["sys_min", "sys_max", "sys_normal", "sys_cls", "skin", "update", "arrowdown", "reduce", "plus",
           "config", "ptz_start", "ptz_stop", "preset_jump", "StartTour", "StopTour", "StartRecordAll",
           "StopRecordAll", "MaximazeWindow", "SaveView"] + ["split%d" % n for n in (1, 4, 6, 8, 9, 16, 25, 36, 64)]
FUNCTIONS = ["Home", "Monitor", "DeviceManager", "PlayBack", "RecordSettings", "Log", "AlarmInfo", "DeviceConfig",
             "AlarmConfig", "TourConfig", "UserManager", "SystemConfig", "Map", "decoder", "Backup", "BatchUpgrade"]
LOGOS = ["logo_top_main", "logo_top_login"]
SOUNDS = {"lost.wav": 440, "outAlarm.wav": 660, "motion.wav": 880, "cover.wav": 550}


def family_colour(name):
    if "Disconnected" in name or name in ("sys_cls", "StopTour", "StopRecordAll", "ptz_stop"):
        return (176, 64, 64)
    if "Connected" in name or "RealPlayed" in name or name in ("StartTour", "StartRecordAll", "ptz_start"):
        return (56, 142, 88)
    h = zlib.crc32(name.encode()) & 0xFFFFFF
    return (40 + (h & 0x3F), 90 + ((h >> 8) & 0x3F), 150 + ((h >> 16) & 0x3F))


def png(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row.extend(pixel(x, y))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def tile(name, size, shade=1.0):
    r, g, b = (min(255, int(c * shade)) for c in family_colour(name))
    radius = size // 6
    mark = zlib.crc32(name.encode()) % 3

    def pixel(x, y):
        # Rounded corners are transparent.
        cx = min(max(x, radius), size - 1 - radius)
        cy = min(max(y, radius), size - 1 - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
            return (0, 0, 0, 0)
        u, v = x - size / 2, y - size / 2
        light = False
        if mark == 0:
            light = abs(math.hypot(u, v) - size / 4) < size / 14
        elif mark == 1:
            light = abs(u) < size / 12 or abs(v) < size / 12
        else:
            light = abs(u - v) < size / 10 and abs(u) < size / 3
        return (240, 244, 248, 255) if light else (r, g, b, 255)

    return pixel


def logo(width, height):
    def pixel(x, y):
        t = x / max(1, width - 1)
        stripe = (x // 6) % 2 == 0 and height // 3 < y < 2 * height // 3
        if stripe and x < width // 3:
            return (240, 244, 248, 255)
        return (int(30 + 40 * t), int(70 + 60 * t), int(120 + 80 * t), 255)
    return pixel


def lzw_literal_codes(pixels):
    """GIF image data using only literal codes: a clear code every 254 pixels keeps codes 9 bits."""
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([8])
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def gif(path, size, frames):
    palette = bytearray()
    for i in range(256):
        palette.extend((i, i, min(255, 80 + i)))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF7, 0, 0) + palette)
    data.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")
    for frame in range(frames):
        data.extend(b"\x21\xF9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00")
        data.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0))
        angle = 2 * math.pi * frame / frames
        pixels = []
        for y in range(size):
            for x in range(size):
                u, v = x - size / 2, y - size / 2
                ring = abs(math.hypot(u, v) - size / 3) < size / 12
                a = math.atan2(v, u)
                lit = ring and math.cos(a - angle) > 0.7
                pixels.append(255 if lit else (90 if ring else 20))
        data.extend(lzw_literal_codes(pixels))
    data.append(0x3B)
    with open(path, "wb") as f:
        f.write(data)


def tone(path, frequency):
    rate = 8000
    frames = bytearray()
    for i in range(rate // 2):
        envelope = min(1.0, i / 200, (rate // 2 - i) / 200)
        frames.extend(struct.pack("<h", int(12000 * envelope * math.sin(2 * math.pi * frequency * i / rate))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def idle_picture(width, height):
    """The idle video window: a dark ground with a faint camera, so an empty window reads as one."""
    cx, cy = width / 2, height / 2
    unit = height / 8

    def pixel(x, y):
        shade = 27 + int(10 * y / height)
        ground = (shade, shade + 4, shade + 9, 255)
        mark = (64, 74, 88, 255)
        u, v = (x - cx) / unit, (y - cy) / unit
        # Body: a rounded box; lens: a ring on its face; a small wedge on top.
        in_body = -1.6 <= u <= 1.6 and -0.9 <= v <= 1.1 and not (abs(u) > 1.35 and abs(v - 0.1) > 0.75)
        lens = math.hypot(u, v - 0.1)
        if in_body and (0.45 <= lens <= 0.7 or lens <= 0.2):
            return mark
        if in_body and (abs(u) >= 1.45 or v <= -0.78 or v >= 0.95):
            return mark
        if -0.6 <= u <= 0.2 and -1.25 <= v <= -0.9:
            return mark
        return ground
    return pixel


def main():
    for folder in ("icons", "buttons", "logos", "image"):
        os.makedirs(os.path.join(SKIN, folder), exist_ok=True)
    os.makedirs(SOUND, exist_ok=True)
    for name in ICONS:
        if name == "wnd_backgroud":
            png(os.path.join(SKIN, "icons", name + ".png"), 320, 240, idle_picture(320, 240))
            continue
        png(os.path.join(SKIN, "icons", name + ".png"), 24, 24, tile(name, 24))
    for name in BUTTONS:
        png(os.path.join(SKIN, "buttons", name + ".png"), 24, 24, tile(name, 24))
    for name in FUNCTIONS:
        png(os.path.join(SKIN, "buttons", name + ".png"), 60, 60, tile(name, 60))
        png(os.path.join(SKIN, "buttons", name + "_hover.png"), 60, 60, tile(name, 60, 1.25))
        png(os.path.join(SKIN, "buttons", name + "_pressed.png"), 60, 60, tile(name, 60, 0.8))
    for name in LOGOS:
        png(os.path.join(SKIN, "logos", name + ".png"), 160, 40, logo(160, 40))
    gif(os.path.join(SKIN, "image", "loading_124_124.gif"), 124, 8)
    gif(os.path.join(SKIN, "image", "alarmtip.gif"), 48, 4)
    for name, frequency in SOUNDS.items():
        tone(os.path.join(SOUND, name), frequency)


if __name__ == "__main__":
    main()
