#!/usr/bin/env python3
"""Writes small images of several formats and depths: the seed corpus of the
image reader's fuzz target (fuzz/resources/corpus)."""
import os
import struct
import sys
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "fuzz", "resources", "corpus")
os.makedirs(out, exist_ok=True)


def png(name, w, h, colour_type, depth, rows, palette=None):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"".join(b"\0" + r for r in rows)
    body = chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour_type, 0, 0, 0))
    if palette:
        body += chunk(b"PLTE", palette)
    body += chunk(b"IDAT", zlib.compress(data)) + chunk(b"IEND", b"")
    open(os.path.join(out, name), "wb").write(b"\x89PNG\r\n\x1a\n" + body)


w = h = 5
png("rgb.png", w, h, 2, 8, [bytes(sum(([x * 50, y * 50, 99] for x in range(w)), [])) for y in range(h)])
png("rgba.png", w, h, 6, 8, [bytes(sum(([x * 50, y * 50, 99, 128] for x in range(w)), [])) for y in range(h)])
png("grey.png", w, h, 0, 8, [bytes(x * 60 for x in range(w)) for y in range(h)])
png("palette.png", w, h, 3, 8, [bytes(x % 3 for x in range(w)) for y in range(h)], palette=bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
png("grey16.png", w, h, 0, 16, [b"".join(struct.pack(">H", x * 9000) for x in range(w)) for y in range(h)])
png("rgb16.png", 2, 2, 2, 16, [b"\x12\x34" * 6 for _ in range(2)])


def bmp(name, w, h, bpp, pixels, palette=b""):
    row = ((w * bpp + 31) // 32) * 4
    data = b"".join(pixels(y).ljust(row, b"\0") for y in range(h))
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, len(data), 2835, 2835, len(palette) // 4, 0)
    open(os.path.join(out, name), "wb").write(header + info + palette + data)


bmp("rgb24.bmp", 3, 2, 24, lambda y: bytes([10, 20, 30] * 3))
bmp("pal4.bmp", 4, 2, 4, lambda y: bytes([0x01, 0x23]), palette=bytes([0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0]))
bmp("mono.bmp", 8, 2, 1, lambda y: bytes([0xA5]), palette=bytes([0, 0, 0, 0, 255, 255, 255, 0]))

# Uncompressed true-colour TGA, 2 x 2, 32 bits.
tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 32, 8) + bytes([1, 2, 3, 255] * 4)
open(os.path.join(out, "rgba.tga"), "wb").write(tga)
# Binary PPM, 2 x 2.
open(os.path.join(out, "tiny.ppm"), "wb").write(b"P6\n2 2\n255\n" + bytes(range(12)))
