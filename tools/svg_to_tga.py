#!/usr/bin/env python3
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

Only the Python standard library and rsvg-convert (Debian: librsvg2-bin,
librsvg2-common) are needed.  The output is a pure function of the SVG, the rsvg-convert version
and the fonts, so the same inputs give the same bytes.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_io  # noqa: E402


def power_of_two(n):
    return n > 0 and (n & (n - 1)) == 0


NESTED_IMAGE = re.compile(r'<image\b[^>]*?href="([^"#][^"]*)"')
PROBE_SIZE = 64  # pixels of the render that shows whether a nested image loads


def render(source, png):
    subprocess.run(["rsvg-convert", "--format=png", "-o", png, source], check=True)
    return picture_io.read_png(png)


def has_visible_pixel(channels, pixels):
    if channels == 4:
        return any(pixels[3::4])
    return any(pixels)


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
            _, _, channels, pixels = render(probe, os.path.join(tmp, "probe.png"))
        finally:
            os.remove(probe)
        if not has_visible_pixel(channels, pixels):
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
        rw, rh, channels, pixels = render(args.source, os.path.join(tmp, "render.png"))
    if not has_visible_pixel(channels, pixels):
        sys.exit(f"{args.source}: the render is empty")

    if channels == 3:
        pixels = bytearray(b for i in range(rw * rh) for b in (*pixels[3 * i:3 * i + 3], 255))
        channels = 4
    if args.crop:
        x0, y0 = (int(v) for v in args.crop.split(","))
        pixels = picture_io.crop(rw, rh, 4, pixels, x0, y0, width, height)
    elif args.resize:
        pixels = picture_io.resize_area(rw, rh, 4, pixels, width, height)
    elif (rw, rh) != (width, height):
        sys.exit(f"{args.source}: rendered {rw}x{rh}, expected {width}x{height}")

    if args.bits == 24:
        pixels = picture_io.drop_alpha(width, height, pixels)
        channels = 3
    elif args.bleed:
        pixels = picture_io.bleed_colour(width, height, pixels)

    data = picture_io.encode_tga(width, height, channels, pixels, rle=(args.type == 10))
    tmp_out = args.output + ".tmp"
    with open(tmp_out, "wb") as f:
        f.write(data)
    os.replace(tmp_out, args.output)
    if args.png:
        picture_io.write_png(args.png, width, height, channels, pixels)
    print(f"{args.output}: {width}x{height}, type {args.type}, {args.bits} bits, {len(data)} bytes")


if __name__ == "__main__":
    main()
