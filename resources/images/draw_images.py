#!/usr/bin/env python3
"""Draws the small state and tree pictures of the bill lists as 16x16 PNGs."""
import math
import struct
import zlib

S = 16


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(sum((list(p) for p in row), [])) for row in pixels)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", S, S, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def canvas():
    return [[(0, 0, 0, 0) for _ in range(S)] for _ in range(S)]


def disc(img, color, r=6.5, ring=None):
    for y in range(S):
        for x in range(S):
            d = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
            if d <= r:
                img[y][x] = color
            if ring and r - 1.3 <= d <= r:
                img[y][x] = ring


def line(img, x0, y0, x1, y1, color, w=1.2):
    for y in range(S):
        for x in range(S):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            t = max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= w:
                img[y][x] = color


def rect(img, x0, y0, x1, y1, fill, border=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = border if (edge and border) else fill


WHITE = (255, 255, 255, 255)
# Bill states: 0 normal (orange), 1 audited (green tick), 2 void (grey, struck through).
img = canvas(); disc(img, (250, 140, 22, 255)); line(img, 5, 8, 11, 8, WHITE, 1.0); png("billstate_0.png", img)
img = canvas(); disc(img, (82, 196, 26, 255)); line(img, 4.5, 8.5, 7, 11, WHITE); line(img, 7, 11, 11.5, 5, WHITE); png("billstate_1.png", img)
img = canvas(); disc(img, WHITE, ring=(140, 140, 140, 255)); line(img, 4, 12, 12, 4, (211, 47, 47, 255)); png("billstate_2.png", img)
# Print states: 0 not yet printed (printer with an empty sheet), 1 printed (sheet ticked).
img = canvas(); rect(img, 4, 1, 11, 6, WHITE, (120, 120, 120, 255)); rect(img, 1, 6, 14, 11, (90, 110, 140, 255)); rect(img, 4, 10, 11, 14, WHITE, (120, 120, 120, 255)); png("printstate_0.png", img)
img = canvas(); rect(img, 4, 1, 11, 6, WHITE, (120, 120, 120, 255)); rect(img, 1, 6, 14, 11, (90, 110, 140, 255)); rect(img, 4, 10, 11, 14, WHITE, (120, 120, 120, 255)); line(img, 5, 12, 7, 13.5, (46, 125, 50, 255), 0.8); line(img, 7, 13.5, 10.5, 10.5, (46, 125, 50, 255), 0.8); png("printstate_1.png", img)
# Tree: 0 a calendar page, 1 the selected or root node (an open calendar in orange).
img = canvas(); rect(img, 2, 3, 13, 14, WHITE, (64, 128, 192, 255)); rect(img, 2, 3, 13, 6, (64, 128, 192, 255)); rect(img, 5, 9, 6, 10, (64, 128, 192, 255)); rect(img, 9, 9, 10, 10, (64, 128, 192, 255)); png("tree_0.png", img)
img = canvas(); rect(img, 2, 3, 13, 14, WHITE, (230, 120, 20, 255)); rect(img, 2, 3, 13, 6, (230, 120, 20, 255)); rect(img, 5, 9, 10, 11, (230, 120, 20, 255)); png("tree_1.png", img)
