#!/usr/bin/env python3
"""Writes src/pc/Font.cpp: the 8 x 8 code page 437 character set of the text console.

The glyphs come from Debian's console fonts FullGreek-VGA8 and Uni2-VGA8 (package
console-setup-linux, /usr/share/consolefonts/; Debian's copyright file for console-setup
says the console fonts are public domain). Neither font is stored in code page 437 order,
so each code page 437 character is looked up through the fonts' Unicode tables:
FullGreek-VGA8 first (it has real triangles for characters 16, 17, 30 and 31, where the
other VGA8 fonts show arrows), Uni2-VGA8 for the accented letters it lacks. The
characters that neither font has, and the Greek letters whose glyphs in these fonts are
wrong, are drawn here.

Usage: tools/font8x8.py > src/pc/Font.cpp
"""
import gzip
import struct
import sys

FONTS = ["/usr/share/consolefonts/FullGreek-VGA8.psf.gz", "/usr/share/consolefonts/Uni2-VGA8.psf.gz"]

# Code page 437 characters 0..31 as glyphs (0 stays blank).
CONTROL_GLYPHS = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

# Other code points with the same shape, tried when the first is not in the font.
ALTERNATIVES = {0x25BA: [0x25B6, 0x25B8], 0x25C4: [0x25C0, 0x25C2]}

# Drawn here, by code page 437 code: 158, 169, 236, 239 and 240 are in neither font, and
# the fonts' glyphs for the Greek letters (224..238 but 225 and 230) do not show the
# letters their Unicode table names (the table says U+03C0 where the glyph is a triple bar).
DRAWN = {
    158: ["###.....", "#..#....", "#..#.#..", "###.###.", "#....#..", "#....#..",
          "#.....##", "........"],  # peseta sign
    169: ["........", "........", "........", "#######.", "##......", "##......",
          "........", "........"],  # reversed not sign
    224: ["........", "........", ".###.##.", "##.###..", "##.#....", "##.###..",
          ".###.##.", "........"],  # alpha
    226: ["######..", "##..##..", "##......", "##......", "##......", "##......",
          "##......", "........"],  # Gamma
    227: ["........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..",
          ".##.##..", "........"],  # pi
    228: ["#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.",
          "#######.", "........"],  # Sigma
    229: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...",
          ".###....", "........"],  # sigma
    231: ["........", ".###.##.", "##.###..", "...##...", "...##...", "...##...",
          "...##...", "........"],  # tau
    232: ["######..", "..##....", ".####...", "##..##..", "##..##..", ".####...",
          "..##....", "######.."],  # Phi
    233: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..",
          "..###...", "........"],  # Theta
    234: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..",
          "###.###.", "........"],  # Omega
    235: ["..####..", ".##.....", "..##....", ".#####..", "##..##..", "##..##..",
          ".####...", "........"],  # delta
    236: ["........", "........", ".##.##..", "#..#..#.", "#..#..#.", ".##.##..",
          "........", "........"],  # infinity
    237: [".....##.", "....##..", ".######.", "##.##.##", "##.##.##", ".######.",
          ".##.....", "##......"],  # phi
    238: ["..####..", ".##.....", "##......", "######..", "##......", ".##.....",
          "..####..", "........"],  # epsilon
    239: ["........", ".####...", "##..##..", "##..##..", "##..##..", "##..##..",
          "##..##..", "........"],  # intersection
    240: ["........", "#######.", "........", "#######.", "........", "#######.",
          "........", "........"],  # identical to
}


def cp437_code_points():
    points = [ord(c) for c in CONTROL_GLYPHS]
    points += [ord(bytes([b]).decode("cp437")) for b in range(32, 256)]
    points[127] = 0x2302  # house
    return points


def load_psf1(path):
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        raise SystemExit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != 8 or not mode & 2:
        raise SystemExit(f"{path}: not an 8-row font with a Unicode table")
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = {}
    pos = 4 + count * height
    for index in range(count):
        in_sequence = False  # after 0xFFFE come sequences of code points, not single ones
        while True:
            (point,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if point == 0xFFFF:
                break
            if point == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                table.setdefault(point, index)
    return glyphs, table


def glyph_for(code, point, fonts):
    if code == 0:
        return bytes(8)
    if code in DRAWN:
        return bytes(int(row.replace(".", "0").replace("#", "1"), 2) for row in DRAWN[code])
    for glyphs, table in fonts:
        for candidate in [point] + ALTERNATIVES.get(point, []):
            if candidate in table:
                return glyphs[table[candidate]]
    raise SystemExit(f"no glyph for U+{point:04X}")


def main():
    fonts = [load_psf1(path) for path in FONTS]
    out = sys.stdout
    out.write("// The 8 x 8 code page 437 character set of the text console, from Debian's console\n")
    out.write("// fonts FullGreek-VGA8 and, for the letters it lacks, Uni2-VGA8 (console-setup-linux,\n")
    out.write("// /usr/share/consolefonts/FullGreek-VGA8.psf.gz and Uni2-VGA8.psf.gz; public domain\n")
    out.write("// as Debian's copyright file for console-setup states). Characters 158, 169, 236, 239\n")
    out.write("// and 240 are in neither font and the Greek letters 224..238 (but 225 and 230) are\n")
    out.write("// wrong in both; those were drawn for this table.\n")
    out.write("// Generated by tools/font8x8.py; do not edit by hand.\n")
    out.write('#include "pc/Console.h"\n\n')
    out.write("namespace Console {\n")
    out.write("const uint8_t font8x8[256][8] = {\n")
    for code, point in enumerate(cp437_code_points()):
        rows = ", ".join(f"0x{b:02X}" for b in glyph_for(code, point, fonts))
        out.write(f"    {{{rows}}},  // {code} U+{point:04X}\n")
    out.write("};\n")
    out.write("}  // namespace Console\n")


if __name__ == "__main__":
    main()
