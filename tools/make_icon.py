#!/usr/bin/env python3
"""Draws the window icon (a padlock on a rounded square) and writes it, as the Base64 text of
a 64 x 64, 32-bit ICO file, to icon/icon_img.inc; and, for the desktop, the same picture as
PNG files of the hicolor theme's sizes and as SVG, to packaging/icons/. Run it again after
changing the picture."""

import base64
import math
import pathlib
import struct
import zlib

SIZE = 64


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, SIZE - 1 - margin
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def pixel(x, y):
    """Red, green, blue of the pixel at column x, row y (row 0 at the top)."""
    background = (245, 245, 245)
    if not inside_rounded_square(x, y, 1, 12):
        return background
    tile = (int(30 + 40 * y / SIZE), int(90 + 60 * y / SIZE), 200)
    white = (250, 250, 250)
    # Shackle: a ring above the body.
    distance = math.hypot(x - 31.5, y - 25)
    if 10 <= distance <= 15 and y <= 29:
        return white
    # Body with a keyhole.
    if 16 <= x <= 47 and 29 <= y <= 53:
        if math.hypot(x - 31.5, y - 38) <= 4 or (29.5 <= x <= 33.5 and 38 <= y <= 47):
            return tile
        return white
    return tile


def ico_bytes():
    rows = []
    for y in reversed(range(SIZE)):  # bottom-up, as the positive height says
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r, 255))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    mask = bytes(SIZE * SIZE // 8)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    image = info + pixels + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    data = header + entry + image
    assert len(data) == 16958
    return data


PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis: each pixel averages 16 points of the 64-pixel drawing


def png_bytes(size):
    """The picture at size x size, every pixel the mean of SAMPLES^2 points of the drawing."""
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        for x in range(size):
            total = [0, 0, 0]
            inside = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    # The drawing's own coordinates, between its pixel centres.
                    u = (x + (sx + 0.5) / SAMPLES) * SIZE / size - 0.5
                    v = (y + (sy + 0.5) / SAMPLES) * SIZE / size - 0.5
                    if not inside_rounded_square(u, v, 1, 12):
                        continue  # transparent outside the tile
                    inside += 1
                    colour = pixel(u, v)
                    for i in range(3):
                        total[i] += colour[i]
            if inside == 0:
                row += b"\0\0\0\0"
            else:
                row += bytes(round(c / inside) for c in total)
                row += bytes([round(255 * inside / SAMPLES ** 2)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#1e5ac8"/>
      <stop offset="1" stop-color="#4696c8"/>
    </linearGradient>
  </defs>
  <rect x="1" y="1" width="62" height="62" rx="12" fill="url(#tile)"/>
  <path d="M19 29.5 V25 A12.5 12.5 0 0 1 44 25 V29.5" fill="none" stroke="#fafafa" stroke-width="5"/>
  <rect x="16" y="29" width="32" height="25" fill="#fafafa"/>
  <circle cx="31.5" cy="38" r="4" fill="#2d78c8"/>
  <rect x="29.5" y="38" width="4" height="10" fill="#2d78c8"/>
</svg>
"""


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    text = base64.b64encode(ico_bytes()).decode("ascii")
    assert len(text) == 22612
    pieces = [text[i:i + 96] for i in range(0, len(text), 96)]
    lines = ["// Written by tools/make_icon.py; do not edit by hand."]
    lines += ['"%s"' % piece for piece in pieces]
    (root / "icon" / "icon_img.inc").write_text("\n".join(lines) + "\n")

    icons = root / "packaging" / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for size in PNG_SIZES:
        (icons / ("%d.png" % size)).write_bytes(png_bytes(size))
    (icons / "tovrelin.svg").write_text(SVG)


if __name__ == "__main__":
    main()
