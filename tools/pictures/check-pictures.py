#!/usr/bin/python3
"""Sanity check of the shipped pictures: every Data/*.tga must be a file the
game's reader accepts, with power-of-two sizes.

    tools/pictures/check-pictures.py [DATA_DIR]      (default: Data/ in the repository)

Checks per file: ID length 0, no colour map, image type 2 or 10, colour-map
fields and x/y origin 0, 24 or 32 bits, width and height non-zero
powers of two; type 2 holds at least width x height pixels; a type 10 body
decodes to exactly width x height pixels (no packet runs past the end).
Also checks that every picture of assets/pictures.def and assets/extras.def is
there with the size, bits and type it lists, and that the pictures hold
something where the game draws from them: opaque pixels in every cell of the
sprite sheet the game draws and in every band of the button picture its
screens use, so that a sheet rendered empty never passes; and that every
rectangle of assets/extras_atlas.h, addressed as the game's texture
coordinates address it, holds its text, reaches near each of its edges, and
has nothing drawn on the line of pixels around it, so that a text moved or cut
off, or a rectangle counted from the wrong end, fails.
Prints one line per file and exits non-zero if anything is wrong.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_pictures  # noqa: E402
import picture_io  # noqa: E402

# A drawing has at least this many fully opaque pixels in its cell (the thinnest overlay frames
# have about 25); stray edge pixels of a neighbour do not make one.
MIN_OPAQUE_PIXELS = 16
# A text's ink comes this close to every edge of its atlas rectangle, or the rectangle is loose
# (the narrowest glyph, "/", sits 13 pixels in from the sides of its cell).
LOOSE_PIXELS = 16


def power_of_two(n):
    return n > 0 and (n & (n - 1)) == 0


def check(path, listed=None):
    """Returns a description of the file; raises ValueError when it is bad or differs from the
    picture listed for it."""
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
    if listed and (width, height, bits, kind) != (listed.width, listed.height, listed.bits, listed.type):
        raise ValueError(f"{width}x{height}, {bits} bits, type {kind}; {listed.manifest} lists "
                         f"{listed.width}x{listed.height}, {listed.bits} bits, type {listed.type}")
    extra = len(data) - pos
    alpha = descriptor & 0x0F
    return (f"type {kind:2d}, {width:4d}x{height:<4d} {bits} bits, alpha bits {alpha}, "
            f"{len(data)} bytes" + (f" ({extra} trailing)" if extra else ""))


def drawn_cells():
    """file -> the texture rectangles (label, s0, s1, t0, t1) the game draws from it."""
    sheet = game_pictures.sprite_sheet()
    sprites = [(f"band {row} column {column}", *sheet.cell(row, column))
               for row, column in sheet.drawn_cells()]
    bands = sorted({(b.t0, b.t1) for _picture, buttons in game_pictures.screens() for b in buttons})
    # The buttons are bands of equal height; band 0 is the first row stored in the file.
    buttons = [(f"band {round(t0 / (t1 - t0))}", 0.0, 1.0, t0, t1) for t0, t1 in bands]
    return {game_pictures.picture(game_pictures.SHEET).file: sprites,
            game_pictures.picture(game_pictures.BUTTONS).file: buttons}


def atlas_boxes():
    """file -> the texture rectangles (label, s0, s1, t0, t1) of the additions' atlas."""
    atlas = game_pictures.picture(game_pictures.EXTRAS)
    return {atlas.file: [(box.label, *box.texture_rect(atlas.width, atlas.height))
                         for box in game_pictures.extras_boxes()]}


def read_alpha(path):
    with open(path, "rb") as f:
        picture = picture_io.decode_tga(f.read())
    if picture.mode != "RGBA":
        raise ValueError("has no alpha, so its drawings cannot be told from empty cells")
    return picture.getchannel("A")


def pixel_box(alpha, s0, s1, t0, t1):
    """The crop box (left, top, right, bottom) of Pillow's top-down rows that texture rectangle
    covers: t = 0 is the first row stored, the last of the picture's top-down rows."""
    width, height = alpha.size
    return (round(s0 * width), height - round(t1 * height), round(s1 * width), height - round(t0 * height))


def check_drawn_cells(path, cells):
    """Raises ValueError naming the cells that hold too few opaque pixels."""
    alpha = read_alpha(path)
    empty = [label for label, *rect in cells
             if alpha.crop(pixel_box(alpha, *rect)).histogram()[255] < MIN_OPAQUE_PIXELS]
    if empty:
        raise ValueError("nothing drawn in " + ", ".join(empty))


def check_atlas_boxes(path, boxes):
    """Raises ValueError naming the rectangles that hold too little, sit loose around their ink,
    or have ink on the line of pixels just outside them (their text runs over the edge)."""
    alpha = read_alpha(path)
    width, height = alpha.size
    empty, loose, spilt = [], [], []
    for label, *rect in boxes:
        left, top, right, bottom = pixel_box(alpha, *rect)
        inside = alpha.crop((left, top, right, bottom))
        ink = inside.getbbox()
        if inside.histogram()[255] < MIN_OPAQUE_PIXELS:
            empty.append(label)
        elif max(ink[0], ink[1], right - left - ink[2], bottom - top - ink[3]) > LOOSE_PIXELS:
            loose.append(label)
        around = [(left - 1, top - 1, right + 1, top), (left - 1, bottom, right + 1, bottom + 1),
                  (left - 1, top, left, bottom), (right, top, right + 1, bottom)]
        for x0, y0, x1, y1 in around:
            x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, width), min(y1, height)
            if x0 < x1 and y0 < y1 and alpha.crop((x0, y0, x1, y1)).getbbox():
                spilt.append(label)
                break
    problems = [f"{what}: {', '.join(labels)}" for what, labels in
                (("nothing drawn in", empty), ("loose around its text", loose), ("ink just outside", spilt))
                if labels]
    if problems:
        raise ValueError("; ".join(problems))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Data")
    names = sorted(n for n in os.listdir(data_dir) if n.lower().endswith(".tga"))
    failures = 0
    passed = 0
    listed = {picture.file: picture for picture in game_pictures.all_pictures()}
    for name in listed:
        if name not in names:
            print(f"MISSING {name}")
            failures += 1
    drawn = drawn_cells()
    atlas = atlas_boxes()
    for name in names:
        try:
            path = os.path.join(data_dir, name)
            description = check(path, listed.get(name))
            if name in drawn:
                check_drawn_cells(path, drawn[name])
            if name in atlas:
                check_atlas_boxes(path, atlas[name])
            print(f"ok   {name:20s} {description}")
            passed += 1
        except (ValueError, OSError) as e:
            print(f"BAD  {name:20s} {e}")
            failures += 1
    print(f"{passed} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
