#!/usr/bin/python3
"""Sanity check of the shipped pictures: every Data/*.tga must be a file the
game's reader accepts, with power-of-two sizes.

    tools/pictures/check-pictures.py [DATA_DIR]      (default: Data/ in the repository)

Checks per file: ID length 0, no colour map, image type 2 or 10, colour-map
fields and x/y origin 0, 24 or 32 bits, width and height non-zero
powers of two; type 2 holds at least width x height pixels; a type 10 body
decodes to exactly width x height pixels (no packet runs past the end).
Also checks that all ten files the game reads are there, and that the
pictures hold something where the game draws from them: opaque pixels in
every cell of the sprite sheet the game draws and in every band of the button
picture it uses, so that a sheet rendered empty never passes.
Prints one line per file and exits non-zero if anything is wrong.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_io  # noqa: E402

EXPECTED = ["viruses.tga", "background.tga", "barTitles.tga", "buttons.tga", "menu.tga",
            "controls.tga", "help.tga", "gameover.tga", "levelcompleted.tga",
            "gamecompleted.tga"]


# Where the game draws from, as (band, column) cells of a grid laid over the picture; band 0 is
# the first row stored in the file. The sprite sheet is 4 x 8 cells, and the fourth shot (band 2,
# column 3) is never drawn. The buttons are bands of one eighth, the lowest three unused.
SPRITE_SHEET = ("viruses.tga", 4, 8, [(band, column) for band in range(8) for column in range(4)
                                      if (band, column) != (2, 3)])
BUTTONS = ("buttons.tga", 1, 8, [(band, 0) for band in range(3, 8)])
# A drawing has at least this many fully opaque pixels in its cell (the thinnest overlay frames
# have about 25); stray edge pixels of a neighbour do not make one.
MIN_OPAQUE_PIXELS = 16


def power_of_two(n):
    return n > 0 and (n & (n - 1)) == 0


def check(path):
    """Returns a description of the file; raises ValueError when it is bad."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 18:
        raise ValueError("shorter than the 18-byte header")
    if data[0] != 0:
        raise ValueError(f"image ID length {data[0]}, must be 0")
    if data[1] != 0:
        raise ValueError(f"colour-map type {data[1]}, must be 0")
    kind = data[2]
    if kind not in (2, 10):
        raise ValueError(f"image type {kind}, must be 2 or 10")
    if any(data[3:12]):
        raise ValueError("colour-map fields or origin not 0")
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if bits not in (24, 32):
        raise ValueError(f"{bits} bits per pixel, must be 24 or 32")
    if not (power_of_two(width) and power_of_two(height)):
        raise ValueError(f"size {width}x{height} is not powers of two")
    bpp = bits // 8
    pixels = width * height
    pos = 18
    if kind == 2:
        if len(data) - pos < pixels * bpp:
            raise ValueError(f"pixel block short: {len(data) - pos} of {pixels * bpp} bytes")
        pos += pixels * bpp
    else:
        stored = 0
        packets = 0
        while stored < pixels:
            if pos >= len(data):
                raise ValueError(f"RLE data ends after {stored} of {pixels} pixels")
            head = data[pos]
            pos += 1
            n = (head & 0x7F) + 1
            size = bpp if head & 0x80 else n * bpp
            if pos + size > len(data):
                raise ValueError("RLE packet cut short")
            pos += size
            stored += n
            packets += 1
            if stored > pixels:
                raise ValueError(f"RLE packets hold {stored} pixels, picture has {pixels}")
    extra = len(data) - pos
    alpha = descriptor & 0x0F
    return (f"type {kind:2d}, {width:4d}x{height:<4d} {bits} bits, alpha bits {alpha}, "
            f"{len(data)} bytes" + (f" ({extra} trailing)" if extra else ""))


def check_drawn_cells(path, columns, bands, cells):
    """Raises ValueError naming the cells that hold too few opaque pixels."""
    with open(path, "rb") as f:
        picture = picture_io.decode_tga(f.read())
    if picture.mode != "RGBA":
        raise ValueError("has no alpha, so its drawings cannot be told from empty cells")
    alpha = picture.getchannel("A")
    cell_width, cell_height = picture.width // columns, picture.height // bands
    empty = []
    for band, column in cells:
        top = picture.height - (band + 1) * cell_height  # the picture's rows run top-down
        left = column * cell_width
        opaque = alpha.crop((left, top, left + cell_width, top + cell_height)).histogram()[255]
        if opaque < MIN_OPAQUE_PIXELS:
            empty.append(f"band {band}" + (f" column {column}" if columns > 1 else ""))
    if empty:
        raise ValueError("nothing drawn in " + ", ".join(empty))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Data")
    names = sorted(n for n in os.listdir(data_dir) if n.lower().endswith(".tga"))
    failures = 0
    passed = 0
    for name in EXPECTED:
        if name not in names:
            print(f"MISSING {name}")
            failures += 1
    drawn = {name: layout for name, *layout in (SPRITE_SHEET, BUTTONS)}
    for name in names:
        try:
            path = os.path.join(data_dir, name)
            description = check(path)
            if name in drawn:
                check_drawn_cells(path, *drawn[name])
            print(f"ok   {name:20s} {description}")
            passed += 1
        except (ValueError, OSError) as e:
            print(f"BAD  {name:20s} {e}")
            failures += 1
    print(f"{passed} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
