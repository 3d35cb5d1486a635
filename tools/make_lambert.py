#!/usr/bin/env python3
"""Writes the light-map weighting image "lambert": a black RGBA square whose
alpha rises from the centre towards the borders, so that blended over a
sample view of the baker it keeps cos(angle) of each pixel's light, the
angle being that of the pixel's ray from the view axis in the baker's
default 120-degree view (Lambert's cosine law for diffuse gathering).

    tools/make_lambert.py OUTPUT.png [SIZE]   (SIZE defaults to 64)
"""
import math
import struct
import sys
import zlib


def lambert_alpha(x, y, size, half_angle=math.radians(60.0)):
    """Alpha (0..255) of pixel (x, y): 255 * (1 - cos(angle of its ray))."""
    u = (2.0 * x + 1.0) / size - 1.0
    v = (2.0 * y + 1.0) / size - 1.0
    angle = math.atan(math.hypot(u, v) * math.tan(half_angle))
    return int(round(255.0 * (1.0 - math.cos(angle))))


def png(size):
    rows = b"".join(
        b"\0" + b"".join(struct.pack("BBBB", 0, 0, 0, lambert_alpha(x, y, size)) for x in range(size))
        for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    size = int(sys.argv[2]) if len(sys.argv) == 3 else 64
    with open(sys.argv[1], "wb") as out:
        out.write(png(size))


if __name__ == "__main__":
    main()
