"""Picture input and output for Tarvenna's picture tools (standard library only).

- read_png: decodes the 8-bit, non-interlaced RGB/RGBA PNG files that
  rsvg-convert writes.
- write_png: writes an 8-bit RGB or RGBA PNG (used for previews).
- encode_tga / decode_tga: the two TGA kinds the game reads: image type 2 (uncompressed) and 10 (run-length), true colour,
  24 or 32 bits, no image ID, no colour map, origin 0.

Pixel buffers here are always "top-down" (row 0 is the top of the picture as a
person sees it), RGB or RGBA bytes back to back.  TGA files are stored
bottom-up: the first stored row is the bottom row of the picture, which the
game draws at texture t = 0.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


# --------------------------------------------------------------------------
# PNG
# --------------------------------------------------------------------------

def _paeth_row(line, prev, bpp):
    """Undoes the Paeth filter on one row in place."""
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pa = p - a if p >= a else a - p
        pb = p - b if p >= b else b - p
        pc = p - c if p >= c else c - p
        if pa <= pb and pa <= pc:
            pred = a
        elif pb <= pc:
            pred = b
        else:
            pred = c
        line[i] = (line[i] + pred) & 0xFF


def read_png(path):
    """Returns (width, height, channels, pixels) with channels 3 or 4."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise ValueError(f"{path}: not a PNG file")
    pos = 8
    idat = []
    header = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _compression, _filter, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit non-interlaced RGB/RGBA PNG is supported")
    bpp = 3 if colour == 2 else 4
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{path}: wrong amount of image data")
    out = bytearray(height * stride)
    prev = bytearray(stride)
    p = 0
    for y in range(height):
        kind = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += stride + 1
        if kind == 0:
            pass
        elif kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            line = bytearray((x + y2) & 0xFF for x, y2 in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            _paeth_row(line, prev, bpp)
        else:
            raise ValueError(f"{path}: unknown PNG filter {kind}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, bpp, out


def _chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body
            + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_png(path, width, height, channels, pixels):
    """Writes top-down RGB (3) or RGBA (4) pixels as a PNG file."""
    stride = width * channels
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]
    colour = 2 if channels == 3 else 6
    data = (PNG_SIGNATURE
            + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# --------------------------------------------------------------------------
# Pixel helpers
# --------------------------------------------------------------------------

def crop(width, height, channels, pixels, x0, y0, w, h):
    if x0 < 0 or y0 < 0 or x0 + w > width or y0 + h > height:
        raise ValueError("crop rectangle outside the picture")
    out = bytearray()
    for y in range(y0, y0 + h):
        start = (y * width + x0) * channels
        out += pixels[start:start + w * channels]
    return out


def _area_weights(src, dst):
    """For each destination index, the (source index, weight) pairs of an
    area-average (box filter) resampling from src to dst samples."""
    scale = src / dst
    table = []
    for i in range(dst):
        lo, hi = i * scale, (i + 1) * scale
        pairs = []
        j = int(lo)
        while j < hi and j < src:
            w = min(hi, j + 1) - max(lo, j)
            if w > 1e-9:
                pairs.append((j, w / scale))
            j += 1
        table.append(pairs)
    return table


def resize_area(width, height, channels, pixels, new_w, new_h):
    """Resamples a picture by area averaging (both axes, any ratio).
    Colours are weighted by alpha for RGBA so transparent pixels do not
    darken the edges.  Deterministic: integer rounding only at the end."""
    xs = _area_weights(width, new_w)
    ys = _area_weights(height, new_h)
    c = channels
    # premultiply (float rows)
    rows = []
    for y in range(height):
        row = pixels[y * width * c:(y + 1) * width * c]
        if c == 4:
            f = []
            for x in range(width):
                r, g, b, a = row[4 * x:4 * x + 4]
                k = a / 255.0
                f.extend((r * k, g * k, b * k, a))
            rows.append(f)
        else:
            rows.append([float(v) for v in row])
    # horizontal pass
    hrows = []
    for row in rows:
        out = [0.0] * (new_w * c)
        for i, pairs in enumerate(xs):
            for j, w in pairs:
                base = j * c
                for k in range(c):
                    out[i * c + k] += row[base + k] * w
        hrows.append(out)
    # vertical pass and un-premultiply
    result = bytearray(new_w * new_h * c)
    for i, pairs in enumerate(ys):
        acc = [0.0] * (new_w * c)
        for j, w in pairs:
            src = hrows[j]
            for k in range(new_w * c):
                acc[k] += src[k] * w
        base = i * new_w * c
        if c == 4:
            for x in range(new_w):
                r, g, b, a = acc[4 * x:4 * x + 4]
                if a > 0:
                    k = 255.0 / a
                    r, g, b = r * k, g * k, b * k
                result[base + 4 * x:base + 4 * x + 4] = bytes(
                    min(255, max(0, int(v + 0.5))) for v in (r, g, b, a))
        else:
            result[base:base + new_w * c] = bytes(min(255, max(0, int(v + 0.5))) for v in acc)
    return result


def drop_alpha(width, height, pixels):
    """RGBA -> RGB, composited over black (opaque pictures are unchanged)."""
    out = bytearray(width * height * 3)
    for i in range(width * height):
        r, g, b, a = pixels[4 * i:4 * i + 4]
        if a != 255:
            r, g, b = (r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255
        out[3 * i:3 * i + 3] = bytes((r, g, b))
    return out


def bleed_colour(width, height, pixels, layers=8):
    """Gives fully transparent RGBA pixels the colour of their nearest visible
    neighbours (alpha stays 0).

    The game filters textures linearly with straight (not premultiplied)
    alpha; without this, the black of transparent texels would darken the soft
    edges of every sprite.  Pixels further than `layers` steps from anything
    visible keep the colour of the last layer that reached them, or black.
    """
    n = width * height
    filled = bytearray(1 if pixels[4 * i + 3] else 0 for i in range(n))
    frontier = []
    for i in range(n):
        if not filled[i]:
            x, y = i % width, i // width
            if ((x > 0 and filled[i - 1]) or (x + 1 < width and filled[i + 1])
                    or (y > 0 and filled[i - width]) or (y + 1 < height and filled[i + width])):
                frontier.append(i)
    for _ in range(layers):
        if not frontier:
            break
        updates = []
        for i in frontier:
            x, y = i % width, i // width
            r = g = b = count = 0
            for j, ok in ((i - 1, x > 0), (i + 1, x + 1 < width),
                          (i - width, y > 0), (i + width, y + 1 < height)):
                if ok and filled[j]:
                    r += pixels[4 * j]
                    g += pixels[4 * j + 1]
                    b += pixels[4 * j + 2]
                    count += 1
            updates.append((i, (r + count // 2) // count, (g + count // 2) // count,
                            (b + count // 2) // count))
        for i, r, g, b in updates:
            pixels[4 * i:4 * i + 3] = bytes((r, g, b))
            filled[i] = 1
        seen = set()
        nxt = []
        for i, _r, _g, _b in updates:
            x, y = i % width, i // width
            for j, ok in ((i - 1, x > 0), (i + 1, x + 1 < width),
                          (i - width, y > 0), (i + width, y + 1 < height)):
                if ok and not filled[j] and j not in seen:
                    seen.add(j)
                    nxt.append(j)
        nxt.sort()
        frontier = nxt
    return pixels


# --------------------------------------------------------------------------
# TGA
# --------------------------------------------------------------------------

def _stored_rows(width, height, channels, pixels):
    """Top-down RGB(A) -> the TGA pixel stream: bottom row first, BGR(A)."""
    stride = width * channels
    out = bytearray(len(pixels))
    for y in range(height):
        src = pixels[(height - 1 - y) * stride:(height - y) * stride]
        row = bytearray(src)
        row[0::channels] = src[2::channels]
        row[2::channels] = src[0::channels]
        out[y * stride:(y + 1) * stride] = row
    return out


def _rle(stream, bpp):
    """TGA run-length packets over the whole pixel stream (packets may cross
    row ends): raw packet header n-1 (0..127), run packet header 128+n-1."""
    count = len(stream) // bpp
    px = [bytes(stream[i * bpp:(i + 1) * bpp]) for i in range(count)]
    out = bytearray()
    i = 0
    raw = []
    def flush_raw():
        if raw:
            out.append(len(raw) - 1)
            for p in raw:
                out.extend(p)
            raw.clear()
    while i < count:
        run = 1
        while i + run < count and run < 128 and px[i + run] == px[i]:
            run += 1
        if run >= 2:
            flush_raw()
            out.append(128 + run - 1)
            out.extend(px[i])
            i += run
        else:
            raw.append(px[i])
            i += 1
            if len(raw) == 128:
                flush_raw()
    flush_raw()
    return out


def encode_tga(width, height, channels, pixels, rle):
    """Top-down RGB/RGBA pixels -> bytes of a type 2 or type 10 TGA file."""
    if channels not in (3, 4):
        raise ValueError("channels must be 3 or 4")
    if not (0 < width < 65536 and 0 < height < 65536):
        raise ValueError("bad size")
    bits = channels * 8
    descriptor = 8 if channels == 4 else 0      # alpha bits; origin bits 0 (bottom-left)
    header = bytes([0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, 0, 0, 0, 0])
    header += struct.pack("<HHBB", width, height, bits, descriptor)
    stream = _stored_rows(width, height, channels, pixels)
    body = _rle(stream, channels) if rle else stream
    return header + bytes(body)


def decode_tga(data):
    """Bytes of a type 2/10 TGA -> (width, height, channels, top-down RGB(A))."""
    if len(data) < 18:
        raise ValueError("file too short")
    if data[0] != 0 or data[1] != 0 or data[2] not in (2, 10) or any(data[3:12]):
        raise ValueError("not a type 2/10 TGA with zero ID, colour map and origin")
    width, height, bits, _descriptor = struct.unpack("<HHBB", data[12:18])
    if bits not in (24, 32) or width == 0 or height == 0:
        raise ValueError("bad size or depth")
    bpp = bits // 8
    total = width * height * bpp
    pos = 18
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
            n = (head & 0x7F) + 1
            if head & 0x80:
                value = data[pos:pos + bpp]
                pos += bpp
                if len(value) != bpp:
                    raise ValueError("RLE run value short")
                stream += value * n
            else:
                chunk = data[pos:pos + n * bpp]
                pos += n * bpp
                if len(chunk) != n * bpp:
                    raise ValueError("RLE raw packet short")
                stream += chunk
            if len(stream) > total:
                raise ValueError("RLE packets hold too many pixels")
    stride = width * bpp
    out = bytearray(total)
    for y in range(height):
        src = stream[y * stride:(y + 1) * stride]
        row = bytearray(src)
        row[0::bpp] = src[2::bpp]
        row[2::bpp] = src[0::bpp]
        out[(height - 1 - y) * stride:(height - y) * stride] = row
    return width, height, bpp, out
