#!/usr/bin/python3
"""pack_page.py -- the page as it is served, from what the linker made: the game's three files
gzipped inside themselves, the loading screen's picture, and index.html told what it fetches

Usage: pack_page.py GAME_DIR PAGE_DIR TEMPLATE PICTURE

Many static hosts and game sites send files as they lie, so the files carry their own
compression: the page unpacks them with the browser's DecompressionStream, and the game reads the
same bytes as ever. index.html learns each file's size, packed and unpacked, for its progress bar
and its checks, and a version that changes with the bytes, so that a cache never hands an old
file to a new page. The same inputs give the same bytes."""
import gzip
import hashlib
import json
import os
import sys

GAME_FILES = ("tarvenna.js", "tarvenna.wasm", "tarvenna.data")
FILES_MARK = "/*@FILES@*/[]"  # where the template's script takes the list of files
PICTURE_NAME = "loading.webp"
PICTURE_SIZE = (800, 600)      # the screen the menu's picture is drawn on
PICTURE_QUALITY = 75           # WebP's: small enough to come first, sharp enough behind the bar
VERSION_DIGITS = 12


def write_if_changed(path, data):
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path + ".part", "wb") as file:
        file.write(data)
    os.replace(path + ".part", path)


def loading_picture(tga_path):
    """The menu's picture, without its buttons, as the game stretches it to the screen."""
    from PIL import Image
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "pictures"))
    from picture_io import decode_tga
    import io
    picture = decode_tga(open(tga_path, "rb").read()).convert("RGB").resize(PICTURE_SIZE, Image.LANCZOS)
    out = io.BytesIO()
    picture.save(out, "WEBP", quality=PICTURE_QUALITY, method=6)
    return out.getvalue()


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.split("\n\n")[1])
    game, page, template, picture = sys.argv[1:]
    os.makedirs(page, exist_ok=True)
    files = []
    for name in GAME_FILES:
        raw = open(os.path.join(game, name), "rb").read()
        packed = gzip.compress(raw, compresslevel=9, mtime=0)
        write_if_changed(os.path.join(page, name), packed)
        files.append({"name": name, "bytes": len(raw), "packed": len(packed),
                      "version": hashlib.sha256(raw).hexdigest()[:VERSION_DIGITS]})
    write_if_changed(os.path.join(page, PICTURE_NAME), loading_picture(picture))
    html = open(template, encoding="utf-8").read()
    if html.count(FILES_MARK) != 1:
        sys.exit(f"pack_page: {template} has no single {FILES_MARK} for the list of files")
    html = html.replace(FILES_MARK, json.dumps(files))
    write_if_changed(os.path.join(page, "index.html"), html.encode("utf-8"))


if __name__ == "__main__":
    main()
