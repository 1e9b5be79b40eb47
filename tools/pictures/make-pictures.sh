#!/bin/sh
# Regenerates the pictures of Data/ from the SVG sources in art/: the design's
# ten, as assets/pictures.def lists them, and the additions' of assets/extras.def.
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

# Each picture's source, size, kind and options, as the two lists give them.
pictures=$("$python" tools/pictures/game_pictures.py making)
pids=""
while read -r source file size type bits options; do
    # shellcheck disable=SC2086 # the options are separate words
    tga "$source" "Data/$file" --size "$size" --type "$type" --bits "$bits" $options &
    pids="$pids $!"
done <<EOF
$pictures
EOF

failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done
if [ "$failed" -ne 0 ]; then
    echo "make-pictures: a picture failed to build" >&2
    exit 1
fi

"$python" tools/pictures/check-pictures.py
