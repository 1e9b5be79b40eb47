"""The game's two TGA kinds for the picture tools: type 2 (uncompressed) and 10 (run-length),
true colour, 24 or 32 bits, no image ID, no colour map, origin 0, rows stored bottom-up.

Pillow (Debian: python3-pil) turns the rows and channels; the header and the run-length packets
are done here because Pillow 9's TGA code does not make or read these files: its writer ends
every packet at a row end and adds a TGA 2.0 footer, so the committed pictures would come out
different, and its reader refuses a packet that runs on into the next row, as ours do.
"""

import struct

from PIL import Image

HEADER_BYTES = 18
ALPHA_BITS = 8           # descriptor of a 32-bit file; its origin bits stay 0 (bottom-left)
LONGEST_PACKET = 128     # pixels one packet holds
RUN_PACKET = 0x80        # header bit of a run packet
COUNT_BITS = 0x7F        # the rest of the header: the packet's pixel count less one
RAW_MODES = {"RGB": "BGR", "RGBA": "BGRA"}  # Pillow's mode -> the file's byte order
BOTTOM_UP = -1           # Pillow's raw codec orientation: the last row first


def _packets(stream, bpp):
    """Run-length packets over the whole pixel stream, across row ends: two or more equal pixels
    make a run packet, anything else goes into raw packets."""
    count = len(stream) // bpp
    out = bytearray()

    def raw(start, end):
        if end > start:
            out.append(end - start - 1)
            out.extend(stream[start * bpp:end * bpp])

    pending = i = 0  # pixels pending..i wait for a raw packet
    while i < count:
        pixel = stream[i * bpp:(i + 1) * bpp]
        run = 1
        while (i + run < count and run < LONGEST_PACKET
               and stream[(i + run) * bpp:(i + run + 1) * bpp] == pixel):
            run += 1
        if run > 1:
            raw(pending, i)
            out.append(RUN_PACKET | (run - 1))
            out.extend(pixel)
            i += run
            pending = i
        else:
            i += 1
            if i - pending == LONGEST_PACKET:
                raw(pending, i)
                pending = i
    raw(pending, count)
    return out


def encode_tga(picture, rle):
    """A Pillow RGB or RGBA picture -> the bytes of a type 10 (rle) or type 2 TGA file."""
    if picture.mode not in RAW_MODES:
        raise ValueError(f"cannot write a {picture.mode} picture as TGA")
    width, height = picture.size
    bpp = len(picture.mode)
    header = bytes([0, 0, 10 if rle else 2]) + bytes(9) + struct.pack(
        "<HHBB", width, height, 8 * bpp, ALPHA_BITS if bpp == 4 else 0)
    stream = picture.tobytes("raw", RAW_MODES[picture.mode], 0, BOTTOM_UP)
    return header + (bytes(_packets(stream, bpp)) if rle else stream)


def decode_tga(data):
    """The bytes of a type 2 or 10 TGA file of 24 or 32 bits -> a Pillow RGB or RGBA picture."""
    if len(data) < HEADER_BYTES:
        raise ValueError("file too short")
    if data[0] != 0 or data[1] != 0 or data[2] not in (2, 10) or any(data[3:12]):
        raise ValueError("not a type 2/10 TGA with zero ID, colour map and origin")
    width, height, bits, _descriptor = struct.unpack("<HHBB", data[12:HEADER_BYTES])
    if bits not in (24, 32) or width == 0 or height == 0:
        raise ValueError("bad size or depth")
    bpp = bits // 8
    total = width * height * bpp
    pos = HEADER_BYTES
    if data[2] == 2:
        stream = data[pos:pos + total]
        if len(stream) != total:
            raise ValueError("pixel block too short")
    else:
        stream = bytearray()
        while len(stream) < total:
            if pos >= len(data):
                raise ValueError("RLE data ends early")
            head = data[pos]
            pos += 1
            n = (head & COUNT_BITS) + 1
            size = bpp if head & RUN_PACKET else n * bpp
            chunk = data[pos:pos + size]
            pos += size
            if len(chunk) != size:
                raise ValueError("RLE packet cut short")
            stream += chunk * n if head & RUN_PACKET else chunk
            if len(stream) > total:
                raise ValueError("RLE packets hold too many pixels")
    mode = "RGBA" if bpp == 4 else "RGB"
    return Image.frombytes(mode, (width, height), bytes(stream), "raw", RAW_MODES[mode], 0, BOTTOM_UP)
