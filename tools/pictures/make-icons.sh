#!/bin/sh
# make-icons.sh -- makes the game's icons and its window icon from the craft's body in art/
#
#   tools/pictures/make-icons.sh [OUT_DIR]      (default: desktop/ in the repository)
#
# Writes, under OUT_DIR:
#   icons/hicolor/scalable/apps/tarvenna.svg   column 0 of art/sprites/craft.svg on its own
#   icons/hicolor/NxN/apps/tarvenna.png        that SVG rendered at 16 to 256 px
#   window-icon.tga                            the 64 px icon as an uncompressed 32-bit TGA,
#                                              which the game builds in as its window icon
# Needs rsvg-convert (Debian package librsvg2-bin) and Debian's python3 with Pillow (python3-pil).
# The output is byte-for-byte the same on every run with the same rsvg-convert; an empty render,
# or an SVG that does not draw as the strip's cell, fails the run and leaves the old files alone.
set -eu

repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$repo/desktop}
sizes="16 32 48 64 128 256"

. "$repo/tools/pictures/picture-tools.sh"
need_picture_tools make-icons

icon() {
    "$python" "$repo/tools/pictures/craft_icon.py" "$@"
}

# Everything is made in a scratch folder first, so a failed run changes nothing in OUT_DIR.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

icon svg "$repo/art/sprites/craft.svg" "$work/tarvenna.svg"
for n in $sizes; do
    rsvg-convert -w "$n" -h "$n" -o "$work/$n.png" "$work/tarvenna.svg"
    icon check "$work/$n.png" "$n"
done
icon tga "$work/64.png" "$work/window-icon.tga"

mkdir -p "$out/icons/hicolor/scalable/apps"
mv "$work/tarvenna.svg" "$out/icons/hicolor/scalable/apps/tarvenna.svg"
for n in $sizes; do
    mkdir -p "$out/icons/hicolor/${n}x$n/apps"
    mv "$work/$n.png" "$out/icons/hicolor/${n}x$n/apps/tarvenna.png"
done
mv "$work/window-icon.tga" "$out/window-icon.tga"
echo "make-icons: wrote the icons and window-icon.tga in $out"
