#!/usr/bin/python3
# make-icon.py -- packs the game's PNG icons into one Windows .ico, each size stored as the PNG it is
# Usage: make-icon.py OUT.ico PNG...
import struct
import sys

ICO_TYPE = 1          # an icon, not a cursor
PNG_WIDTH_AT = 16     # the IHDR's width and height in a PNG's bytes
LARGEST_IN_BYTE = 256  # a size of 256 is written as 0 in the directory's one byte


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = []
    for path in pngs:
        data = open(path, "rb").read()
        width, height = struct.unpack(">II", data[PNG_WIDTH_AT:PNG_WIDTH_AT + 8])
        images.append((width, height, data))
    images.sort(key=lambda image: image[0])
    header = struct.pack("<HHH", 0, ICO_TYPE, len(images))
    entry_size = 16
    offset = len(header) + entry_size * len(images)
    entries, bodies = b"", b""
    for width, height, data in images:
        entries += struct.pack("<BBBBHHII", width % LARGEST_IN_BYTE, height % LARGEST_IN_BYTE, 0, 0, 1, 32,
                               len(data), offset)
        bodies += data
        offset += len(data)
    with open(out, "wb") as file:
        file.write(header + entries + bodies)


main()
