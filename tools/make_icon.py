#!/usr/bin/env python3
"""Draws the window icon (a padlock on a rounded square) and writes it, as the Base64 text of
a 64 x 64, 32-bit ICO file, to icon/icon_img.inc. Run it again after changing the picture."""

import base64
import math
import pathlib
import struct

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


def main():
    text = base64.b64encode(ico_bytes()).decode("ascii")
    assert len(text) == 22612
    pieces = [text[i:i + 96] for i in range(0, len(text), 96)]
    out = pathlib.Path(__file__).resolve().parent.parent / "icon" / "icon_img.inc"
    lines = ["// Written by tools/make_icon.py; do not edit by hand."]
    lines += ['"%s"' % piece for piece in pieces]
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
