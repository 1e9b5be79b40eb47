#!/bin/sh
# Regenerates the ten pictures of Data/ from the SVG sources in art/.
#
#   tools/pictures/make-pictures.sh
#
# Needs: rsvg-convert (Debian package librsvg2-bin) with the SVG loader it
# draws nested SVG images with (librsvg2-common), the DejaVu fonts
# (fonts-dejavu-core, fonts-dejavu-extra), and Debian's python3 with Pillow (python3-pil).
# The output is byte-for-byte the same on every run with the same
# rsvg-convert and fonts.  A render that comes out empty, or misses a nested
# image, fails the run.  See art/README.md.
set -eu

cd "$(dirname "$0")/../.."

. tools/pictures/picture-tools.sh
need_picture_tools make-pictures
if command -v fc-list >/dev/null 2>&1 && ! fc-list | grep -q "DejaVu Sans"; then
    echo "make-pictures: the DejaVu fonts are missing (apt-get install fonts-dejavu-core fonts-dejavu-extra)" >&2
    exit 1
fi

tga() {
    "$python" tools/pictures/svg_to_tga.py "$@"
}

# name, source, size and kind of each file (the suggested set of the design):
#   viruses, buttons             type 10 (run-length), 32 bits, alpha edges bled
#   barTitles                    type 2  (uncompressed), 32 bits
#   background                   type 2, 24 bits, middle tile of a 3-tile render
#   the six screens              type 10, 24 bits, 1024 x 768 render squashed
pids=""
tga art/viruses.svg    Data/viruses.tga    --size 512x1024 --type 10 --bits 32 --bleed & pids="$pids $!"
tga art/buttons.svg    Data/buttons.tga    --size 256x512  --type 10 --bits 32 --bleed & pids="$pids $!"
tga art/barTitles.svg  Data/barTitles.tga  --size 256x128  --type 2  --bits 32 --bleed & pids="$pids $!"
tga art/background.svg Data/background.tga --size 1024x512 --type 2  --bits 24 --crop 1024,0 & pids="$pids $!"
for screen in menu help controls gameover levelcompleted gamecompleted; do
    tga "art/$screen.svg" "Data/$screen.tga" --size 1024x512 --type 10 --bits 24 --resize &
    pids="$pids $!"
done

failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "make-pictures: a picture failed to build" >&2
    exit 1
fi

"$python" tools/pictures/check-pictures.py
