#!/usr/bin/python3
"""What the picture tools know of the game's pictures, read from the game's own sources so that
none of it is copied into the tools: the pictures of assets/pictures.def, the cells and draw
sizes of the sprite sheet (assets/sprites.*, the kinds in game/), where the screens draw their
buttons from (flow/states.cpp) and the HUD's sizes (flow/).

    game_pictures.py making     one line per picture of both lists for tools/pictures/make-pictures.sh:
                                SOURCE FILE WxH TYPE BITS [OPTION...]

A source that no longer reads as expected stops the tool with the file it could not read.
"""

import os
import re
import sys
from typing import NamedTuple

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MANIFEST = "assets/pictures.def"
EXTRAS_MANIFEST = "assets/extras.def"  # the additions' pictures, in the same format
MANIFESTS = (MANIFEST, EXTRAS_MANIFEST)
EXTRAS_ATLAS = "assets/extras_atlas.h"

# The fields of the pictures the tools treat specially, as the game's code names them.
SHEET = "virusesTexture"
TUNNEL = "backgroundTexture"
TITLES = "barTitlesTexture"
BUTTONS = "buttonsTexture"
EXTRAS = "extrasTexture"

ENTRY = re.compile(r"^PICTURE\((.*)\)\s*(?://.*)?$")
ARGUMENT = re.compile(r'"[^"]*"|[^,\s][^,]*')
CONSTANT = re.compile(r"\bconstexpr\s+(?:int|float|double)\s+(\w+)\s*(\[[^\]]*\])?\s*=\s*([^;]+);")
NUMBER = re.compile(r"^[-+]?[0-9.]+f?$")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


class Picture(NamedTuple):
    slot: int
    field: str      # its TextureSet member
    file: str       # its name in the picture folder
    read: int       # its place in the read order
    width: int
    height: int
    bits: int
    type: int       # 2 uncompressed, 10 run-length
    source: str     # the SVG, from the repository root
    making: tuple   # svg_to_tga.py's further options
    manifest: str   # the list that names it

    @property
    def name(self):
        return os.path.splitext(self.file)[0]


class Thing(NamedTuple):
    row: int         # of the sprite sheet, 0 the first stored
    height: float    # its draw size in world units
    width: float


def fail(source, what):
    sys.exit(f"game_pictures: {source}: {what}")


def source_text(path):
    with open(os.path.join(REPO, path), encoding="utf-8") as f:
        return COMMENT.sub("", f.read())


def pictures(manifest=MANIFEST):
    """The pictures of one list in slot order: by default the design's ten."""
    with open(os.path.join(REPO, manifest), encoding="utf-8") as f:
        lines = [line.strip() for line in f]
    found = []
    for line in lines:
        entry = ENTRY.match(line)
        if not entry:
            if line.startswith("PICTURE"):
                fail(manifest, f"cannot read {line!r}")
            continue
        arguments = [a.strip().strip('"') for a in ARGUMENT.findall(entry.group(1))]
        if len(arguments) != 9:
            fail(manifest, f"{line!r} has {len(arguments)} fields, not 9")
        field, file, read, width, height, bits, kind, source, making = arguments
        found.append(Picture(len(found), field, file, int(read), int(width), int(height), int(bits),
                             int(kind), source, tuple(making.split()), manifest))
    if sorted(p.read for p in found) != list(range(len(found))):
        fail(manifest, "the read places are not each picture's own")
    return found


def all_pictures():
    """The design's pictures, then the additions'."""
    found = [p for manifest in MANIFESTS for p in pictures(manifest)]
    files = [p.file for p in found]
    if len(set(files)) != len(files):
        fail(EXTRAS_MANIFEST, "a file is listed twice")
    return found


def picture(field):
    for p in all_pictures():
        if p.field == field:
            return p
    fail(MANIFEST, f"no picture {field}")


def number(text):
    text = text.strip()
    if not NUMBER.match(text):
        return None
    text = text.rstrip("f")
    return float(text) if "." in text else int(text)


def constants(*paths):
    """The numeric constexpr constants and arrays of the given sources, by name."""
    found = {}
    for path in paths:
        for name, array, value in CONSTANT.findall(source_text(path)):
            if array:
                values = [number(v) for v in value.strip().strip("{}").split(",")]
                if values and None not in values:
                    found[name] = values
            elif number(value) is not None:
                found[name] = number(value)
    return found


def needed(table, source, *names):
    missing = [name for name in names if name not in table]
    if missing:
        fail(source, "no constant " + ", ".join(missing))
    return [table[name] for name in names]


def enum_entries(path, name):
    """The names of an enum's entries in order, without a final Count."""
    body = re.search(rf"\benum\s+class\s+{name}\b[^{{]*\{{([^}}]*)\}}", source_text(path))
    if not body:
        fail(path, f"no enum {name}")
    entries = [entry.split("=")[0].strip() for entry in body.group(1).split(",")]
    return [entry for entry in entries if entry and entry != "Count"]


class SpriteSheet(NamedTuple):
    columns: int
    rows: int
    frames: int         # overlay frames beside each body
    things: dict        # name -> Thing; the craft, the orb, then the viruses by kind
    shot_row: int
    shot_sizes: list    # draw size of each shot sprite, square
    shots_drawn: int    # the shot sprites the game's shots use, from the first

    def cell(self, row, column):
        """(s0, s1, t0, t1) of a cell."""
        return (column / self.columns, (column + 1) / self.columns,
                row / self.rows, (row + 1) / self.rows)

    def drawn_cells(self):
        """(row, column) of every cell the game draws, in row order."""
        cells = [(thing.row, column) for thing in self.things.values()
                 for column in range(1 + self.frames)]
        cells += [(self.shot_row, column) for column in range(self.shots_drawn)]
        return sorted(cells)


def sprite_sheet():
    """The sheet as assets/sprites.cpp cuts it: buildSprites puts the craft and the orb in rows of
    their own and a virus of kind k in the Drifter's row less k, each kind taller by a step."""
    header, source = "assets/sprites.h", "assets/sprites.cpp"
    table = constants(header, source)
    frames, virus_kinds, shot_kinds = needed(table, header, "spriteFrames", "virusSpriteKinds",
                                             "projectileSpriteKinds")
    (columns, rows, craft_row, orb_row, shot_row, drifter_row, craft_size, orb_size, shot_sizes,
     virus_width, drifter_height, height_step) = needed(
        table, source, "sheetColumns", "sheetRows", "playerRow", "orbRow", "projectileRow",
        "drifterRow", "playerSize", "orbSize", "projectileSizes", "virusWidth", "drifterHeight",
        "virusHeightStep")
    kinds = enum_entries("game/virus.h", "VirusKind")
    if len(kinds) != virus_kinds or len(shot_sizes) != shot_kinds:
        fail(source, "the sprite kinds do not match the game's kinds")
    things = {"craft": Thing(craft_row, craft_size, craft_size),
              "orb": Thing(orb_row, orb_size, orb_size)}
    for k, kind in enumerate(kinds):
        things[kind.lower()] = Thing(drifter_row - k, drifter_height + height_step * k, virus_width)
    shots_drawn = len(enum_entries("game/projectile.h", "ProjectileKind"))
    return SpriteSheet(columns, rows, frames, things, shot_row, shot_sizes, shots_drawn)


class Button(NamedTuple):
    x0: float   # on the frame, y up from its bottom
    y0: float
    x1: float
    y1: float
    t0: float   # its band of the buttons picture
    t1: float


def screens():
    """(picture, buttons) of each screen flow/states.cpp draws, in the order it lists them."""
    path = "flow/states.cpp"
    text = source_text(path)
    lists = {}
    for name, body in re.findall(r"\bconstexpr\s+Button\s+(\w+)\[\]\s*=\s*\{(.*?)\};", text, re.S):
        buttons = []
        for values in re.findall(r"\{([^{}]*)\}", body):
            fields = [number(v) for v in values.split(",")]
            if len(fields) != 6 or None in fields:
                fail(path, f"cannot read the button {{{values.strip()}}}")
            buttons.append(Button(*fields))
        lists[name] = buttons
    by_field = {p.field: p for p in pictures()}
    found = []
    for field, buttons in re.findall(r"\bdrawScreen\(\s*textures\.(\w+)\s*(?:,\s*(\w+))?", text):
        if field not in by_field or (buttons and buttons not in lists):
            fail(path, f"a screen draws {field} with {buttons or 'no buttons'}, which it does not list")
        found.append((by_field[field], lists.get(buttons, [])))
    if not found:
        fail(path, "no screen drawn")
    return found


class Hud(NamedTuple):
    frame_width: float    # the frame screens and HUD are drawn in
    frame_height: float
    bar_height: float
    title_width: float


def hud():
    frame, scene, layout = "flow/frame.h", "flow/scene.cpp", "flow/scene.h"
    (bar_height,) = needed(constants(layout), layout, "barHeight")
    (title_width,) = needed(constants(scene), scene, "titleWidth")
    return Hud(*needed(constants(frame), frame, "frameWidth", "frameHeight"), bar_height, title_width)


def pixels_per_unit(window_width):
    """How many pixels of a window this wide one world unit of the sprites' plane takes."""
    scene, sprites = "flow/scene.cpp", "assets/sprites.h"
    half_width, near = needed(constants(scene), scene, "frustumHalfWidth", "frustumNear")
    (depth,) = needed(constants(sprites), sprites, "spriteDepth")
    return window_width / 2.0 * near / (half_width * -depth)


class AtlasBox(NamedTuple):
    label: str    # the caption's name, or "cell" and its character
    x: int        # pixels from the picture's left and top, as its SVG draws it
    y: int
    width: int
    height: int
    advance: int = 0  # a cell's: pixels the pen moves on past its character

    def texture_rect(self, picture_width, picture_height):
        """(s0, s1, t0, t1) as assets/extras_atlas.h's atlasRect turns the box: t = 0 is the first
        row stored, the bottom of the SVG."""
        return (self.x / picture_width, (self.x + self.width) / picture_width,
                (picture_height - self.y - self.height) / picture_height,
                (picture_height - self.y) / picture_height)


def extras_pixels_per_unit():
    """Pixels of the atlas to a unit of the frame, at the texts' natural size."""
    return needed(constants(EXTRAS_ATLAS), EXTRAS_ATLAS, "extrasPixelsPerUnit")[0]


def extras_boxes():
    """The rectangles of assets/extras_atlas.h: every caption's box by its Caption name, then the
    HUD's character cells, in the order the header gives them."""
    path = EXTRAS_ATLAS
    text = source_text(path)
    names = enum_entries(path, "Caption")
    body = re.search(r"\bconstexpr\s+AtlasBox\s+captionBoxes\[\]\s*=\s*\{(.*?)\};", text, re.S)
    if not body:
        fail(path, "no captionBoxes")
    rows = re.findall(r"\{([^{}]*)\}", body.group(1))
    if len(rows) != len(names):
        fail(path, f"{len(rows)} caption boxes for {len(names)} captions")
    boxes = []
    for name, row in zip(names, rows):
        fields = [number(v) for v in row.split(",")]
        if len(fields) != 4 or None in fields:
            fail(path, f"cannot read the box {{{row.strip()}}}")
        boxes.append(AtlasBox(name, *fields))
    chars = re.search(r'\bconstexpr\s+char\s+digitCellChars\[\]\s*=\s*"([^"]*)"', text)
    if not chars:
        fail(path, "no digitCellChars")
    width, height, top, advances = needed(constants(path), path, "digitCellWidth", "digitCellHeight",
                                          "digitCellTop", "digitAdvancePixels")
    if len(advances) != len(chars.group(1)):
        fail(path, "an advance for every cell, and no more")
    boxes += [AtlasBox(f"cell {c}", i * width, top, width, height, advances[i])
              for i, c in enumerate(chars.group(1))]
    return boxes


def main():
    if sys.argv[1:] != ["making"]:
        sys.exit(__doc__)
    for p in all_pictures():
        print(" ".join((p.source, p.file, f"{p.width}x{p.height}", str(p.type), str(p.bits), *p.making)))


if __name__ == "__main__":
    main()
