#!/usr/bin/env python3
"""Writes the example tileset examples/tiles.gif and the map examples/tedata.dat that uses it.

The tileset is 16 x 4 tiles of 8 x 8 pixels (128 x 32 pixels, 64 tiles): terrain, edges and
objects, the hexadecimal digits, and colour swatches. It is a GIF87a file with a global
colour table of 256 entries and no local table. Palette index 14 (the editor's frames) is
bright yellow, 77 (its mouse cursor) bright magenta and 15 (its text) white; no tile uses
those three, so they stand out on every tile. Every value of the table is a multiple of 4,
so that the DAC's 6-bit values lose nothing.

Run from the repository's top folder: python3 tools/make-example-tileset.py
"""

import os
import sys

TILE = 8
COLUMNS, ROWS = 16, 4
WIDTH, HEIGHT = COLUMNS * TILE, ROWS * TILE
MAP_WIDTH, MAP_HEIGHT = 48, 30

FRAME, TEXT, CURSOR = 14, 15, 77
RESERVED = {FRAME, TEXT, CURSOR}

# Named colours: palette index and 8-bit red, green, blue (multiples of 4).
COLOURS = {
    "black": (0, (0, 0, 0)),
    "frame": (FRAME, (252, 252, 84)),
    "text": (TEXT, (252, 252, 252)),
    "cursor": (CURSOR, (252, 0, 252)),
    "grey": (16, (88, 88, 88)),
    "dim": (17, (40, 40, 48)),
    "grass": (18, (44, 140, 44)),
    "grassDark": (19, (24, 96, 28)),
    "grassLight": (20, (100, 180, 72)),
    "flowerRed": (21, (220, 48, 48)),
    "flowerBlue": (22, (120, 140, 240)),
    "sand": (23, (220, 196, 120)),
    "sandDark": (24, (184, 156, 88)),
    "water": (25, (36, 88, 200)),
    "waterLight": (26, (100, 156, 236)),
    "deep": (27, (16, 40, 128)),
    "dirt": (28, (136, 92, 48)),
    "dirtDark": (29, (100, 64, 32)),
    "stone": (30, (148, 148, 156)),
    "stoneDark": (31, (100, 100, 112)),
    "brick": (32, (168, 60, 36)),
    "mortar": (33, (200, 184, 160)),
    "wood": (34, (164, 112, 56)),
    "woodDark": (35, (112, 72, 32)),
    "leaf": (36, (32, 120, 48)),
    "leafLight": (37, (72, 168, 72)),
    "trunk": (38, (96, 60, 28)),
    "rock": (39, (124, 120, 116)),
    "rockLight": (40, (176, 172, 164)),
    "lava": (41, (232, 96, 16)),
    "lavaLight": (42, (252, 176, 40)),
    "snow": (43, (236, 240, 248)),
    "snowShade": (44, (188, 200, 220)),
    "ice": (45, (168, 220, 240)),
    "iceLight": (46, (216, 244, 252)),
    "glass": (47, (120, 200, 228)),
    "gold": (48, (228, 180, 32)),
    "goldDark": (49, (168, 120, 16)),
    "heart": (50, (232, 32, 72)),
    "arrow": (51, (236, 236, 200)),
    "digit": (52, (40, 44, 112)),
    "digitInk": (53, (220, 224, 240)),
    "swatchBorder": (54, (24, 24, 24)),
}
SWATCHES = [(60 + i, rgb) for i, rgb in enumerate([
    (252, 0, 0), (252, 128, 0), (200, 200, 0), (0, 200, 0), (0, 200, 200), (0, 0, 252),
    (128, 0, 252), (252, 128, 200), (128, 64, 0), (64, 128, 64), (64, 64, 128), (192, 192, 192),
    (128, 128, 128), (64, 64, 64), (252, 200, 160), (160, 252, 200)])]


def index(name):
    return COLOURS[name][0]


def palette():
    table = [None] * 256
    for value, rgb in list(COLOURS.values()) + SWATCHES:
        assert table[value] is None, value
        table[value] = rgb
    # Entries no tile uses: a dark ramp, distinct from every colour above.
    for i in range(256):
        if table[i] is None:
            table[i] = (4 * (i % 16), 4 * (i // 16), 8)
    assert len(set(table)) == 256, "palette entries must differ"
    return table


def solid(name):
    return [[index(name)] * TILE for _ in range(TILE)]


def speckle(base, spots, seed):
    tile = solid(base)
    for k, name in enumerate(spots):
        for n in range(3):
            h = (seed * 131 + k * 71 + n * 29) % 64
            tile[h // 8][h % 8] = index(name)
    return tile


def from_rows(rows, key):
    return [[index(key[c]) for c in row] for row in rows]


# 3 x 5 digit shapes for the hexadecimal tiles.
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
    "A": [".#.", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "F": ["###", "#..", "##.", "#..", "#.."],
}


def digit_tile(ch):
    tile = solid("digit")
    for y, row in enumerate(DIGITS[ch]):
        for x, c in enumerate(row):
            if c == "#":
                tile[y + 1][x + 2] = index("digitInk")
    tile[7][0] = index("digitInk")  # a corner mark shows the tile's flips
    return tile


def edge_tile(side):
    # Grass with water along one side (top, bottom, left, right) or in one corner, and a
    # line of sand where the two meet.
    def water(x, y):
        return {"top": y < 3, "bottom": y > 4, "left": x < 3, "right": x > 4,
                "topLeft": x < 3 and y < 3, "topRight": x > 4 and y < 3,
                "bottomLeft": x < 3 and y > 4, "bottomRight": x > 4 and y > 4}[side]

    tile = solid("grass")
    for y in range(TILE):
        for x in range(TILE):
            if water(x, y):
                tile[y][x] = index("water")
            elif any(water(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                tile[y][x] = index("sand")
    return tile


KEY = {".": "black", "g": "grass", "G": "grassDark", "l": "grassLight", "s": "sand", "S": "sandDark",
       "w": "water", "W": "waterLight", "d": "deep", "r": "dirt", "R": "dirtDark", "t": "stone",
       "T": "stoneDark", "b": "brick", "m": "mortar", "o": "wood", "O": "woodDark", "f": "leaf",
       "F": "leafLight", "k": "trunk", "c": "rock", "C": "rockLight", "v": "lava", "V": "lavaLight",
       "n": "snow", "N": "snowShade", "i": "ice", "I": "iceLight", "x": "glass", "y": "gold",
       "Y": "goldDark", "h": "heart", "a": "arrow", "e": "grey", "u": "dim", "1": "flowerRed",
       "2": "flowerBlue"}


def tiles():
    t = []
    # Row 0: ground.
    t.append(from_rows(["........", "........", "........", "...u....", "........", "........",
                        "........", "........"], KEY))                       # 0 empty
    t.append(speckle("grass", ["grassDark", "grassLight"], 1))               # 1 grass
    t.append(from_rows(["gggggggg", "g1gggggg", "gggggg2g", "gggggggg", "ggg1gggg", "gggggggg",
                        "g2gggg1g", "gggggggg"], KEY))                       # 2 flowers
    t.append(speckle("sand", ["sandDark"], 3))                               # 3 sand
    t.append(from_rows(["wwwwwwww", "wWWwwwww", "wwwwwwww", "wwwwwWWw", "wwwwwwww", "wwWWwwww",
                        "wwwwwwww", "wwwwwwWW"], KEY))                       # 4 water
    t.append(from_rows(["dddddddd", "dddddddd", "ddwddddd", "dddddddd", "dddddddd", "ddddddwd",
                        "dddddddd", "dddddddd"], KEY))                       # 5 deep water
    t.append(speckle("dirt", ["dirtDark"], 6))                               # 6 path
    t.append(from_rows(["tttTtttT", "tttTtttT", "TTTTTTTT", "tTtttTtt", "tTtttTtt", "TTTTTTTT",
                        "tttTtttT", "tttTtttT"], KEY))                       # 7 stone floor
    t.append(from_rows(["bbbmbbbb", "bbbmbbbb", "mmmmmmmm", "bmbbbbmb", "bmbbbbmb", "mmmmmmmm",
                        "bbbmbbbb", "bbbmbbbb"], KEY))                       # 8 brick wall
    t.append(from_rows(["ooOooooO", "ooOooooO", "ooOooooO", "OOOooooO", "ooOOOOOO", "ooOooooO",
                        "ooOooooO", "ooOooooO"], KEY))                       # 9 planks
    t.append(from_rows(["ggfffggg", "gfFFffgg", "ffFfffff", "fffffffg", "gfffffgg", "gggkkggg",
                        "gggkkggg", "gggggggg"], KEY))                       # 10 tree
    t.append(from_rows(["gggggggg", "gggggggg", "ggcCCggg", "gcCCccgg", "gcccccGg", "ggccccGg",
                        "ggGGGGgg", "gggggggg"], KEY))                       # 11 rock
    t.append(from_rows(["gggggggg", "gggggggg", "ggffffgg", "gfFffffg", "gfffffFg", "ggffffgg",
                        "gggGGggg", "gggggggg"], KEY))                       # 12 bush
    t.append(from_rows(["vvvvVvvv", "vVVvvvvv", "vvvvvvVv", "vvVvvvvv", "vvvvvVVv", "Vvvvvvvv",
                        "vvvVvvvv", "vvvvvvvV"], KEY))                       # 13 lava
    t.append(speckle("snow", ["snowShade"], 14))                             # 14 snow
    t.append(from_rows(["iiiiiiii", "iIiiiiii", "iiIiiiii", "iiiIiiii", "iiiiiiii", "iiiiiIii",
                        "iiiiiiIi", "iiiiiiii"], KEY))                       # 15 ice
    # Row 1: shore edges and corners, then objects (the arrows show flips).
    for side in ("top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight"):
        t.append(edge_tile(side))                                            # 16..23
    t.append(from_rows(["bbbbbbbb", "bOOOOOOb", "bOooooOb", "bOooooOb", "bOooyoOb", "bOooooOb",
                        "bOooooOb", "bOooooOb"], KEY))                       # 24 door
    t.append(from_rows(["bbbmbbbb", "bOOOOOOb", "bOxxOxOb", "bOxxOxOb", "bOOOOOOb", "bOxxOxOb",
                        "bOOOOOOb", "bbbmbbbb"], KEY))                       # 25 window
    t.append(from_rows(["........", ".OOOOOO.", ".OooooO.", ".OYyyYO.", ".OooooO.", ".OooooO.",
                        ".OOOOOO.", "........"], KEY))                       # 26 chest
    t.append(from_rows(["........", ".yyy....", ".y.y....", ".yyyyyyy", ".....y.y", ".....y.y",
                        "........", "........"], KEY))                       # 27 key
    t.append(from_rows(["........", ".hh.hh..", "hhhhhhh.", "hhhhhhh.", ".hhhhh..", "..hhh...",
                        "...h....", "........"], KEY))                       # 28 heart
    t.append(from_rows(["........", "..YYYY..", ".YyyyyY.", ".YyYYyY.", ".YyYYyY.", ".YyyyyY.",
                        "..YYYY..", "........"], KEY))                       # 29 coin
    t.append(from_rows(["........", "....a...", "....aa..", "aaaaaaa.", "aaaaaaaa", "....aa..",
                        "....a...", "........"], KEY))                       # 30 arrow right
    t.append(from_rows(["...a....", "..aaa...", ".aaaaa..", "aaaaaaa.", "..aaa...", "..aaa...",
                        "..aaa...", "..aaa..."], KEY))                       # 31 arrow up
    # Row 2: the hexadecimal digits.
    for ch in "0123456789ABCDEF":
        t.append(digit_tile(ch))                                             # 32..47
    # Row 3: colour swatches with a dark border and a lighter corner.
    for value, _ in SWATCHES:
        tile = [[value] * TILE for _ in range(TILE)]
        for i in range(TILE):
            tile[0][i] = tile[7][i] = tile[i][0] = tile[i][7] = index("swatchBorder")
        tile[1][1] = index("mortar")
        t.append(tile)                                                       # 48..63
    assert len(t) == COLUMNS * ROWS
    keys = [tuple(map(tuple, tile)) for tile in t]
    assert len(set(keys)) == len(keys), "tiles must differ from each other"
    for tile in t:
        assert all(v not in RESERVED for row in tile for v in row), "a tile uses a reserved colour"
    return t


def image(tile_list):
    pixels = [0] * (WIDTH * HEIGHT)
    for n, tile in enumerate(tile_list):
        ox, oy = (n % COLUMNS) * TILE, (n // COLUMNS) * TILE
        for y in range(TILE):
            for x in range(TILE):
                pixels[(oy + y) * WIDTH + ox + x] = tile[y][x]
    return pixels


def lzw_encode(pixels, min_size=8):
    """GIF's LZW: codes packed from the least significant bit, widened when the decoder's
    next code would pass the current width, a clear code when the table is full."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, bits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    table, next_code = {}, end + 1
    emit(clear)
    prefix = pixels[0]
    for p in pixels[1:]:
        if (prefix, p) in table:
            prefix = table[(prefix, p)]
            continue
        emit(prefix)
        if next_code < 4096:
            table[(prefix, p)] = next_code
            next_code += 1
            # The decoder adds this entry one code later: it reads the next code wider
            # once its own next code passes the largest code of the current width.
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table, next_code, size = {}, end + 1, min_size + 1
        prefix = p
    emit(prefix)
    emit(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def lzw_decode(data, min_size, count):
    """The editor's decoder, step by step, to check the encoder."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    first_free = end + 1
    prefix, suffix = [0] * 4096, [0] * 4096
    pos, acc, bits_left = 0, 0, 0
    size, max_code, next_code = min_size + 1, (1 << (min_size + 1)) - 1, first_free
    out, prev, first = [], 0, 0

    def read():
        nonlocal pos, acc, bits_left
        value, have = 0, 0
        while have < size:
            if bits_left == 0:
                acc, bits_left = data[pos], 8
                pos += 1
            take = min(bits_left, size - have)
            value |= (acc & ((1 << take) - 1)) << have
            acc >>= take
            bits_left -= take
            have += take
        return value

    while len(out) < count:
        c = read()
        if c == end:
            break
        if c == clear:
            next_code, size, max_code = first_free, min_size + 1, (1 << (min_size + 1)) - 1
            c = read()
            if c == end:
                break
            out.append(c)
            prev = first = c
            continue
        assert c <= next_code, "code above next code"
        stack, cur = [], c
        if c == next_code:
            cur = prev
            stack.append(first)
        while cur >= first_free:
            stack.append(suffix[cur])
            cur = prefix[cur]
        first = cur
        out.append(cur)
        out.extend(reversed(stack))
        if next_code < 4096:
            prefix[next_code], suffix[next_code] = prev, first
            next_code += 1
            if next_code > max_code and size < 12:
                size += 1
                max_code = max_code * 2 + 1
        prev = c
    return out


def gif87a(pixels, table):
    data = bytearray(b"GIF87a")
    data += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    data += bytes([0xF7, 0, 0])  # global table of 256 entries, 8 bits of colour; background 0
    for rgb in table:
        data += bytes(rgb)
    data += b"\x2c" + bytes(4) + WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little")
    data += bytes([0])  # no local colour table, not interlaced
    data += bytes([8])
    codes = lzw_encode(pixels)
    assert lzw_decode(codes, 8, len(pixels)) == pixels, "LZW round trip"
    for i in range(0, len(codes), 255):
        chunk = codes[i:i + 255]
        data += bytes([len(chunk)]) + chunk
    data += b"\x00\x3b"
    return bytes(data)


# Tile numbers of the map.
EMPTY, GRASS, FLOWERS, SAND, WATER, DEEP, PATH, FLOOR, BRICK, PLANKS, TREE, ROCK, BUSH = range(13)
SHORE_TOP, SHORE_BOTTOM, SHORE_LEFT, SHORE_RIGHT = 16, 17, 18, 19
CORNER_TOP_LEFT, CORNER_TOP_RIGHT, CORNER_BOTTOM_LEFT, CORNER_BOTTOM_RIGHT = 20, 21, 22, 23
DOOR, WINDOW, CHEST, KEY_TILE, HEART, COIN = 24, 25, 26, 27, 28, 29
DIGIT = 32


def hashed(x, y):
    return (x * 73856093 ^ y * 19349663) % 1000


def map_cells():
    cells = [[DEEP] * MAP_WIDTH for _ in range(MAP_HEIGHT)]
    cx, cy = MAP_WIDTH / 2, MAP_HEIGHT / 2
    for y in range(MAP_HEIGHT):
        for x in range(MAP_WIDTH):
            d = ((x + 0.5 - cx) / (MAP_WIDTH * 0.42)) ** 2 + ((y + 0.5 - cy) / (MAP_HEIGHT * 0.40)) ** 2
            if d < 0.70:
                cells[y][x] = GRASS if hashed(x, y) % 9 else FLOWERS
            elif d < 0.86:
                cells[y][x] = SAND
            elif d < 1.15:
                cells[y][x] = WATER
    # Trees, bushes and rocks on the grass.
    for y in range(MAP_HEIGHT):
        for x in range(MAP_WIDTH):
            if cells[y][x] in (GRASS, FLOWERS):
                h = hashed(x, y)
                cells[y][x] = TREE if h < 60 else BUSH if h < 90 else ROCK if h < 105 else cells[y][x]
    # A pond with its shore.
    px, py = 31, 9
    for y in range(py, py + 4):
        for x in range(px, px + 5):
            cells[y][x] = WATER
    for x in range(px, px + 5):
        cells[py - 1][x] = SHORE_BOTTOM
        cells[py + 4][x] = SHORE_TOP
    for y in range(py, py + 4):
        cells[y][px - 1] = SHORE_RIGHT
        cells[y][px + 5] = SHORE_LEFT
    cells[py - 1][px - 1] = CORNER_BOTTOM_RIGHT
    cells[py - 1][px + 5] = CORNER_BOTTOM_LEFT
    cells[py + 4][px - 1] = CORNER_TOP_RIGHT
    cells[py + 4][px + 5] = CORNER_TOP_LEFT
    # A house of bricks with a door, windows and a planked floor.
    hx, hy = 12, 10
    for y in range(hy, hy + 6):
        for x in range(hx, hx + 9):
            edge = y in (hy, hy + 5) or x in (hx, hx + 8)
            cells[y][x] = BRICK if edge else PLANKS
    cells[hy][hx + 2] = cells[hy][hx + 6] = WINDOW
    cells[hy + 5][hx + 4] = DOOR
    cells[hy + 2][hx + 2] = CHEST
    cells[hy + 2][hx + 6] = HEART
    cells[hy + 3][hx + 4] = KEY_TILE
    # A path from the door down to the shore, with coins, and the program's number.
    for y in range(hy + 6, MAP_HEIGHT):
        if cells[y][hx + 4] in (WATER, DEEP):
            break
        cells[y][hx + 4] = PATH
    cells[hy + 8][hx + 5] = COIN
    cells[hy + 8][hx + 3] = COIN
    cells[6][20], cells[6][21] = DIGIT + 1, DIGIT + 3
    for x in range(19, 23):
        if cells[5][x] != BRICK:
            cells[5][x] = FLOOR
        cells[7][x] = FLOOR
    cells[6][19] = cells[6][22] = FLOOR
    return cells


def tedata(cells):
    lines = [str(TILE), str(TILE), str(COLUMNS * ROWS), str(MAP_WIDTH), str(MAP_HEIGHT), "tiles.gif"]
    lines += [" ".join(str(v) for v in row) for row in cells]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(top, "examples")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tiles.gif"), "wb") as f:
        f.write(gif87a(image(tiles()), palette()))
    with open(os.path.join(folder, "tedata.dat"), "wb") as f:
        f.write(tedata(map_cells()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
