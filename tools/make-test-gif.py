#!/usr/bin/env python3
"""Writes the GIF87a tilesets of the end-to-end tests.

    make-test-gif.py OUT.gif COLUMNS ROWS

The logical screen is COLUMNS x ROWS tiles of 8 x 8 pixels, with no global colour table, so
the mode's default palette stays. Tile n is filled with colour 32 + n (mod 200) and marks its
corner so that flips show: pixel (0, 0) colour 15, (1, 0) colour 12, (0, 1) colour 10.
The image data is written as literal 9-bit codes with a clear code every 250 codes.
"""

import sys


def tile_pixel(n, x, y):
    if (x, y) == (0, 0):
        return 15
    if (x, y) == (1, 0):
        return 12
    if (x, y) == (0, 1):
        return 10
    return 32 + n % 200


def lzw_literal(pixels):
    clear, end = 256, 257
    codes = []
    for i, p in enumerate(pixels):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    data, acc, bits = bytearray(), 0, 0
    for code in codes:
        acc |= code << bits
        bits += 9
        while bits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        data.append(acc & 0xFF)
    return bytes(data)


def main():
    out, columns, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height = 8 * columns, 8 * rows
    pixels = [tile_pixel((y // 8) * columns + x // 8, x % 8, y % 8) for y in range(height) for x in range(width)]
    gif = bytearray(b"GIF87a")
    gif += width.to_bytes(2, "little") + height.to_bytes(2, "little") + bytes([0x00, 0, 0])
    gif += b"\x2c" + (0).to_bytes(2, "little") * 2 + width.to_bytes(2, "little") + height.to_bytes(2, "little")
    gif += bytes([0x00, 8])
    data = lzw_literal(pixels)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        gif += bytes([len(block)]) + block
    gif += b"\x00\x3b"
    with open(out, "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
