#!/usr/bin/python3
"""Renders one SVG with rsvg-convert and writes it as a TGA file the game reads.

    svg_to_tga.py SOURCE.svg OUTPUT.tga --size WxH --type 2|10 --bits 24|32
                  [--crop X,Y | --resize] [--bleed] [--png PREVIEW.png]

- The SVG is rendered at its own width and height (set them in the SVG).
- --size is the size of the TGA; it must be powers of two.  Without --crop the
  rendered picture must have exactly this size; with --crop X,Y the TGA is the
  WxH rectangle at (X, Y) of the rendered picture (used for the tunnel texture,
  which is rendered three tiles wide so that its filters wrap around).
  With --resize the rendered picture is resampled to WxH by area averaging
  (used for the screens: librsvg misplaces centred text under a non-uniform
  scale, so they are rendered at a uniform 1024 x 768 and squashed here).
- --bits 24 drops alpha (composited over black); --bits 32 keeps it, and with
  --bleed fully transparent pixels take the colour of their visible
  neighbours, so that linear filtering gives no dark fringes.
- --type 2 writes uncompressed data, --type 10 run-length packets.
- Rows are stored bottom-up (the TGA default; the game draws the first stored
  row at t = 0, the bottom of every quad), pixels as BGR(A).

A render that came out empty, or an SVG file drawn inside the source (an
<image> of the sprite strips or the tunnel tile) that did not load, is an
error: rsvg-convert leaves such an image out without a word when the SVG
loader of gdk-pixbuf (Debian: librsvg2-common) is missing.

It needs rsvg-convert (Debian: librsvg2-bin, librsvg2-common) and Pillow (python3-pil).  The
output is a pure function of the SVG, the rsvg-convert version and the fonts, so the same inputs
give the same bytes.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_io  # noqa: E402


def power_of_two(n):
    return n > 0 and (n & (n - 1)) == 0


NESTED_IMAGE = re.compile(r'<image\b[^>]*?href="([^"#][^"]*)"')
PROBE_SIZE = 64  # pixels of the render that shows whether a nested image loads
BLEED_LAYERS = 8  # steps from the visible pixels that bleeding reaches


def render(source, png):
    subprocess.run(["rsvg-convert", "--format=png", "-o", png, source], check=True)
    with Image.open(png) as picture:
        picture.load()
        return picture


def has_visible_pixel(picture):
    """Any pixel not fully transparent; without alpha, any that is not black."""
    if "A" in picture.getbands():
        return picture.getchannel("A").getbbox() is not None
    return any(band.getbbox() is not None for band in picture.split())


def resize_area(picture, size):
    """The picture resampled to size by area averaging, at any ratio.  Pillow's BOX filter takes
    each source pixel wholly or not at all, which is an area average only where the ratio is
    whole, so the picture is first enlarged by whole factors (nearest) until it is.  Pillow
    weights colours by alpha, at 8 bits."""
    factors = [new // math.gcd(old, new) for old, new in zip(picture.size, size)]
    enlarged = picture.resize((picture.width * factors[0], picture.height * factors[1]),
                              Image.Resampling.NEAREST)
    return enlarged.resize(size, Image.Resampling.BOX)


def bleed_colour(picture, layers=BLEED_LAYERS):
    """The RGBA picture with its fully transparent pixels given the colour of their nearest visible
    neighbours (alpha stays 0); Pillow has nothing that does it.

    The game filters textures linearly with straight (not premultiplied) alpha; without this, the
    black of transparent texels would darken the soft edges of every sprite.  Pixels further than
    `layers` steps from anything visible keep the colour of the last layer that reached them, or
    black.
    """
    width, height = picture.size
    pixels = bytearray(picture.tobytes())
    n = width * height
    filled = bytearray(1 if pixels[4 * i + 3] else 0 for i in range(n))

    def neighbours(i):
        x, y = i % width, i // width
        return ((j, ok) for j, ok in ((i - 1, x > 0), (i + 1, x + 1 < width),
                                      (i - width, y > 0), (i + width, y + 1 < height)) if ok)

    frontier = [i for i in range(n) if not filled[i] and any(filled[j] for j, _ in neighbours(i))]
    for _ in range(layers):
        if not frontier:
            break
        updates = []
        for i in frontier:
            sources = [j for j, _ in neighbours(i) if filled[j]]
            count = len(sources)
            updates.append((i, *((sum(pixels[4 * j + k] for j in sources) + count // 2) // count
                                 for k in range(3))))
        for i, r, g, b in updates:
            pixels[4 * i:4 * i + 3] = bytes((r, g, b))
            filled[i] = 1
        frontier = sorted({j for i, *_ in updates for j, _ in neighbours(i) if not filled[j]})
    return Image.frombytes("RGBA", picture.size, bytes(pixels))


def check_nested_images(source, tmp):
    """Exits when an image file the source draws does not show up in a render of it on its own."""
    with open(source, encoding="utf-8") as f:
        hrefs = sorted(set(NESTED_IMAGE.findall(f.read())))
    folder = os.path.dirname(os.path.abspath(source))
    for href in hrefs:
        # librsvg loads only files at or below the folder of the file that refers to them, so
        # the probe sits beside the source.
        probe = os.path.join(folder, f".probe-{os.getpid()}.svg")
        with open(probe, "w", encoding="utf-8") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                    f'width="{PROBE_SIZE}" height="{PROBE_SIZE}"><image xlink:href="{href}" '
                    f'width="{PROBE_SIZE}" height="{PROBE_SIZE}" preserveAspectRatio="none"/></svg>')
        try:
            picture = render(probe, os.path.join(tmp, "probe.png"))
        finally:
            os.remove(probe)
        if not has_visible_pixel(picture):
            sys.exit(f"{source}: the image {href} inside it did not load (rsvg-convert draws SVG "
                     f"images inside an SVG only with Debian's librsvg2-common installed)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("source")
    ap.add_argument("output")
    ap.add_argument("--size", required=True, help="WxH of the TGA")
    ap.add_argument("--type", type=int, choices=(2, 10), required=True)
    ap.add_argument("--bits", type=int, choices=(24, 32), required=True)
    ap.add_argument("--crop", help="X,Y of the WxH rectangle to keep")
    ap.add_argument("--resize", action="store_true", help="resample the render to WxH")
    ap.add_argument("--bleed", action="store_true")
    ap.add_argument("--png", help="also write the (cropped) picture as PNG here")
    args = ap.parse_args()

    width, height = (int(v) for v in args.size.lower().split("x"))
    if not (power_of_two(width) and power_of_two(height)):
        sys.exit(f"{args.output}: size {width}x{height} is not powers of two")

    with tempfile.TemporaryDirectory() as tmp:
        check_nested_images(args.source, tmp)
        picture = render(args.source, os.path.join(tmp, "render.png"))
    if not has_visible_pixel(picture):
        sys.exit(f"{args.source}: the render is empty")

    picture = picture.convert("RGBA")
    if args.crop:
        x0, y0 = (int(v) for v in args.crop.split(","))
        if x0 < 0 or y0 < 0 or x0 + width > picture.width or y0 + height > picture.height:
            sys.exit(f"{args.source}: the {width}x{height} rectangle at {x0},{y0} is outside "
                     f"the {picture.width}x{picture.height} render")
        picture = picture.crop((x0, y0, x0 + width, y0 + height))
    elif args.resize:
        picture = resize_area(picture, (width, height))
    elif picture.size != (width, height):
        sys.exit(f"{args.source}: rendered {picture.width}x{picture.height}, expected {width}x{height}")

    if args.bits == 24:
        # Composited over black: Pillow's paste rounds v * a / 255 to the nearest.
        opaque = Image.new("RGB", picture.size)
        opaque.paste(picture.convert("RGB"), mask=picture.getchannel("A"))
        picture = opaque
    elif args.bleed:
        picture = bleed_colour(picture)

    data = picture_io.encode_tga(picture, rle=(args.type == 10))
    tmp_out = args.output + ".tmp"
    with open(tmp_out, "wb") as f:
        f.write(data)
    os.replace(tmp_out, args.output)
    if args.png:
        picture.save(args.png)
    print(f"{args.output}: {width}x{height}, type {args.type}, {args.bits} bits, {len(data)} bytes")


if __name__ == "__main__":
    main()
