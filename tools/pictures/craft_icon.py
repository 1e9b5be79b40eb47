#!/usr/bin/python3
"""The steps of tools/pictures/make-icons.sh that need more than a shell (with Pillow, Debian: python3-pil).

    craft_icon.py svg STRIP.svg ICON.svg   the body cell (column 0) of a sprite strip as its own SVG
    craft_icon.py check PICTURE.png SIZE   a render is SIZE x SIZE, with alpha, and not empty
    craft_icon.py tga PICTURE.png OUT.tga  the picture as an uncompressed 32-bit TGA

Each step exits non-zero with a message when it fails, and writes its output only when it
succeeds.  The output is a pure function of the input files (and, for svg, of rsvg-convert),
so the same inputs give the same bytes.
"""

import copy
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import picture_io  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SVG = "http://www.w3.org/2000/svg"
XLINK = "http://www.w3.org/1999/xlink"
HREFS = (f"{{{XLINK}}}href", "href")
URL_REFERENCE = re.compile(r"url\(\s*#([^)\s]+)\s*\)")
TRANSLATE = re.compile(r"^\s*translate\(\s*([-+0-9.eE]+)[\s,]+([-+0-9.eE]+)\s*\)")
USE_PLACEMENT = ("x", "y", "width", "height")  # taken into the transform, or meaningless for a <g>
DEEPEST_USE = 16  # a <use> chain longer than this is a loop

ET.register_namespace("", SVG)
ET.register_namespace("xlink", XLINK)


def fail(message):
    sys.exit(f"craft_icon: {message}")


def write_atomically(path, data):
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, path)


# ---- svg ----

def href_of(element):
    for name in HREFS:
        if name in element.attrib:
            return element.attrib[name]
    return None


def expanded(element, ids, depth=0):
    """A copy of element with every <use> replaced by a copy of what it names, and no ids: copies
    of one thing would otherwise share one.  Inheritance is unchanged, as a used element inherits
    from the <use>, which is where its copy now sits."""
    if depth > DEEPEST_USE:
        fail("a <use> refers to itself")
    if element.tag == f"{{{SVG}}}use":
        href = href_of(element)
        if not href or not href.startswith("#") or href[1:] not in ids:
            fail(f"a <use> refers to {href!r}, which is not in the strip")
        placed = {name: value for name, value in element.attrib.items()
                  if name not in HREFS and name not in USE_PLACEMENT}
        x, y = element.get("x", "0"), element.get("y", "0")
        if float(x) or float(y):
            placed["transform"] = f"{placed.get('transform', '')} translate({x} {y})".strip()
        used = expanded(ids[href[1:]], ids, depth + 1)
        # The <use>'s own attributes go on the copy when it sets none of them itself; a value
        # set on an element and one it inherits then stay apart.
        if placed.keys().isdisjoint(used.attrib):
            used.attrib = {**placed, **used.attrib}
            return used
        group = ET.Element(f"{{{SVG}}}g", placed)
        group.append(used)
        return group
    out = ET.Element(element.tag, {k: v for k, v in element.attrib.items() if k != "id"})
    out.text, out.tail = element.text, element.tail
    for child in element:
        out.append(expanded(child, ids, depth))
    return out


def referenced_ids(element):
    found = []
    for node in element.iter():
        for value in node.attrib.values():
            found.extend(URL_REFERENCE.findall(value))
    return found


def body_cell(strip):
    """The drawing of column 0: the top-level group the strip translates into its first cell."""
    cell = float(strip.get("height"))
    for child in strip:
        match = TRANSLATE.match(child.get("transform", ""))
        if child.tag == f"{{{SVG}}}g" and match and 0 <= float(match.group(1)) < cell:
            return child, cell
    fail("no group is placed in the first cell of the strip")


def icon_svg(strip_path):
    strip = ET.parse(strip_path).getroot()
    ids = {node.get("id"): node for node in strip.iter() if node.get("id")}
    cell, size = body_cell(strip)
    drawing = expanded(cell, ids)

    # The paint servers (gradients) it names, and any they name in turn, kept under their ids.
    defs = ET.Element(f"{{{SVG}}}defs")
    wanted, kept = referenced_ids(drawing), set()
    while wanted:
        name = wanted.pop(0)
        if name in kept:
            continue
        if name not in ids:
            fail(f"url(#{name}) names nothing in the strip")
        if href_of(ids[name]) is not None:
            fail(f"#{name} borrows from another element by href; give it its own stops")
        server = copy.deepcopy(ids[name])
        defs.append(server)
        kept.add(name)
        wanted.extend(referenced_ids(server))

    n = f"{size:g}"
    icon = ET.Element(f"{{{SVG}}}svg", {"width": n, "height": n, "viewBox": f"0 0 {n} {n}"})
    icon.append(defs)
    icon.append(drawing)
    ET.indent(icon, space="  ")
    text = ET.tostring(icon, encoding="unicode")
    if "href" in text:
        fail("the icon still refers to another element or file")
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            f"<!-- Tarvenna's icon: the craft's body, column 0 of {os.path.relpath(os.path.abspath(strip_path), REPO)}.\n"
            "     Made by tools/make-icons.sh; edit the strip, not this file. -->\n"
            + text + "\n"), int(size)


def rendered(svg_path, png_path):
    subprocess.run(["rsvg-convert", "--format=png", "-o", png_path, svg_path], check=True)
    with Image.open(png_path) as picture:
        picture.load()
        return picture


def make_svg(strip_path, out_path):
    text, size = icon_svg(strip_path)
    with tempfile.TemporaryDirectory() as tmp:
        icon_path = os.path.join(tmp, "icon.svg")
        with open(icon_path, "w", encoding="utf-8") as f:
            f.write(text)
        icon = rendered(icon_path, os.path.join(tmp, "icon.png"))
        strip = rendered(strip_path, os.path.join(tmp, "strip.png"))
    if icon.mode != "RGBA" or not icon.getchannel("A").getbbox():
        fail(f"{out_path}: the icon renders empty")
    # Anything the copy lost (a gradient, a <use>) shows as a difference from the strip's own cell.
    if (icon.size, strip.mode) != ((size, size), "RGBA") or strip.height != size:
        fail(f"{out_path}: rendered {icon.width}x{icon.height}, the strip's cell is {size}x{strip.height}")
    if icon.tobytes() != strip.crop((0, 0, size, size)).tobytes():
        fail(f"{out_path}: the icon does not render as column 0 of {strip_path}")
    write_atomically(out_path, text.encode("utf-8"))


# ---- check and tga ----

def read_icon_png(path, size=None):
    with Image.open(path) as picture:
        picture.load()
    if size is not None and picture.size != (size, size):
        fail(f"{path}: rendered {picture.width}x{picture.height}, not {size}x{size}")
    if picture.mode != "RGBA":
        fail(f"{path}: has no alpha channel")
    if not picture.getchannel("A").getbbox():
        fail(f"{path}: the render is empty")
    return picture


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("svg", "check", "tga"):
        sys.exit(__doc__)
    step, source, target = sys.argv[1:]
    if step == "svg":
        make_svg(source, target)
    elif step == "check":
        read_icon_png(source, int(target))
    else:
        write_atomically(target, picture_io.encode_tga(read_icon_png(source), rle=False))


if __name__ == "__main__":
    main()
