#!/usr/bin/python3
"""Preview of Tarvenna's pictures as the game shows them (with Pillow, Debian: python3-pil).
The pictures, the sprites' cells and sizes, the buttons and the HUD are read from the game's
sources (tools/pictures/game_pictures.py).

    tools/pictures/preview-pictures.py [OUT_DIR]      (default: /tmp/preview)

Reads the Data/*.tga files that assets/pictures.def and assets/extras.def list and writes
PNG files to OUT_DIR:

- <name>.png          each picture as a person sees it (top row first);
- screen-<name>.png   the six screens stretched to an 800 x 600 window with
                      their buttons drawn where the game draws them;
- scene.png           a mock game frame at 800 x 600: the tunnel mapped as the game
                      maps it (u every 1024 units, v wall to wall, bowing
                      away), the sprites at their draw sizes (0.75 px per
                      unit), overlays on bodies, a dying virus and a bursting
                      shot, the HUD bars with their titles;
- scene-zoom.png      the middle of scene.png at 2x, to judge the sprites;
- sprites.png         every thing of the sheet at its in-game size with its
                      three overlay frames, over the tunnel texture;
- extras-preview.png  the additions' texts from Data/extras.tga at their natural
                      sizes in an 800 x 600 window: "Paused" and its keys over the
                      tunnel, every hint and tip over black and over the HUD's
                      red and green, and numbers in the HUD bars beside their titles.

Texture lookups follow OpenGL: t = 0 is the first row stored in the file,
linear filtering, no mipmaps, repeat wrap, straight alpha blended with
SRC_ALPHA / ONE_MINUS_SRC_ALPHA.
"""

import math
import os
import sys

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_pictures  # noqa: E402
import picture_io  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "Data")


class Texture:
    """A picture in OpenGL row order (row 0 = first row stored = t near 0), RGBA."""

    def __init__(self, name):
        with open(os.path.join(DATA, name), "rb") as f:
            self.picture = picture_io.decode_tga(f.read()).convert("RGBA")
        self.w, self.h = self.picture.size
        self.px = self.picture.transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes()

    def sample(self, s, t):
        """Bilinear sample with repeat wrap; returns (r, g, b, a) floats 0..255."""
        w, h, px = self.w, self.h, self.px
        x = s * w - 0.5
        y = t * h - 0.5
        x0 = math.floor(x)
        y0 = math.floor(y)
        fx = x - x0
        fy = y - y0
        x0 %= w
        y0 %= h
        x1 = (x0 + 1) % w
        y1 = (y0 + 1) % h
        i00 = (y0 * w + x0) * 4
        i10 = (y0 * w + x1) * 4
        i01 = (y1 * w + x0) * 4
        i11 = (y1 * w + x1) * 4
        a = (1 - fx) * (1 - fy)
        b = fx * (1 - fy)
        c = (1 - fx) * fy
        d = fx * fy
        return tuple(px[i00 + k] * a + px[i10 + k] * b + px[i01 + k] * c + px[i11 + k] * d
                     for k in range(4))


class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(colour) * (w * h))

    def blend(self, x, y, rgba, alpha=1.0):
        """Blends a colour at pixel (x, y), y measured from the TOP."""
        r, g, b, a = rgba
        a = a / 255.0 * alpha
        if a <= 0:
            return
        i = (y * self.w + x) * 3
        p = self.px
        p[i] = int(p[i] * (1 - a) + r * a + 0.5)
        p[i + 1] = int(p[i + 1] * (1 - a) + g * a + 0.5)
        p[i + 2] = int(p[i + 2] * (1 - a) + b * a + 0.5)

    def quad(self, tex, cx, cy, width, height, angle, s0, s1, t0, t1, alpha=1.0, flip_y=True):
        """Draws a sprite quad centred at (cx, cy) in pixels (y up from the
        bottom of the canvas), width x height pixels, turned by `angle` degrees
        counter-clockwise, texture rectangle s0..s1 x t0..t1."""
        ca = math.cos(math.radians(angle))
        sa = math.sin(math.radians(angle))
        hw, hh = width / 2.0, height / 2.0
        ext = abs(hw * ca) + abs(hh * sa), abs(hw * sa) + abs(hh * ca)
        x_lo = max(0, int(math.floor(cx - ext[0])))
        x_hi = min(self.w - 1, int(math.ceil(cx + ext[0])))
        y_lo = max(0, int(math.floor(cy - ext[1])))
        y_hi = min(self.h - 1, int(math.ceil(cy + ext[1])))
        for yb in range(y_lo, y_hi + 1):
            py = yb + 0.5 - cy
            for x in range(x_lo, x_hi + 1):
                px = x + 0.5 - cx
                lx = px * ca + py * sa
                ly = -px * sa + py * ca
                if -hw <= lx <= hw and -hh <= ly <= hh:
                    s = s0 + (lx + hw) / width * (s1 - s0)
                    t = t0 + (ly + hh) / height * (t1 - t0)
                    self.blend(x, self.h - 1 - yb, tex.sample(s, t), alpha)

    def fill(self, x0, y0, x1, y1, rgb):
        """Solid rectangle in pixels, y up from the bottom."""
        for yb in range(max(0, y0), min(self.h, y1)):
            y = self.h - 1 - yb
            for x in range(max(0, x0), min(self.w, x1)):
                i = (y * self.w + x) * 3
                self.px[i:i + 3] = bytes(rgb)

    def picture(self):
        return Image.frombytes("RGB", (self.w, self.h), bytes(self.px))

    def save(self, path):
        self.picture().save(path)


SHEET = game_pictures.sprite_sheet()
HUD = game_pictures.hud()
WINDOW_WIDTH, WINDOW_HEIGHT = 800, 600  # the window the previews show the game in
PX_PER_UNIT = game_pictures.pixels_per_unit(WINDOW_WIDTH)


def draw_thing(cv, sheet, name, x, y, frame, angle=0.0, scale=1.0, alpha=1.0, body_angle=None):
    thing = SHEET.things[name]
    k = PX_PER_UNIT * scale
    ba = angle if body_angle is None else body_angle
    w, h = thing.width * k, thing.height * k
    cv.quad(sheet, x, y, w, h, ba, *SHEET.cell(thing.row, 0), alpha=alpha)
    cv.quad(sheet, x, y, w, h, angle, *SHEET.cell(thing.row, 1 + frame), alpha=alpha)


def draw_shot(cv, sheet, kind, x, y, heading, scale=1.0, alpha=1.0):
    size = SHEET.shot_sizes[kind] * PX_PER_UNIT * scale
    cv.quad(sheet, x, y, size, size, heading, *SHEET.cell(SHEET.shot_row, kind), alpha=alpha)


def draw_tunnel(cv, wall, cam_x, cam_y, floor_y, ceil_y):
    """The tunnel for straight walls, as seen through the game's
    frustum (sprites' depth 5 shows 0.75 px per unit)."""
    half = (ceil_y - floor_y) / 2.0
    mid = (ceil_y + floor_y) / 2.0
    depth = half * 0.006
    rows = []
    for j in range(10):
        if j == 0:
            y, z = floor_y, -5.0
        elif j == 9:
            y, z = ceil_y, -5.0
        else:
            w = j * 3.141592 / 9 - 1.570796
            y, z = mid + math.sin(w) * half, -5 - math.cos(w) * depth
        k = PX_PER_UNIT * 5.0 / -z
        rows.append((cv.h / 2.0 + (y - cam_y) * k, k))
    for yb in range(cv.h):
        sy = yb + 0.5
        for j in range(9):
            (ya, ka), (yb2, kb) = rows[j], rows[j + 1]
            if ya <= sy <= yb2:
                f = (sy - ya) / (yb2 - ya)
                break
        else:
            continue
        k = ka + (kb - ka) * f
        v = (j + f) / 9.0
        for x in range(cv.w):
            wx = cam_x + (x + 0.5 - cv.w / 2.0) / k
            t = int(wx)
            r = math.fmod(t, 1024)
            u = r / 1024.0
            cv.blend(x, cv.h - 1 - yb, wall.sample(u, v))


def scene(out, sheet, wall, titles):
    cv = Canvas(WINDOW_WIDTH, WINDOW_HEIGHT)
    cam_x, cam_y = 2300.0, 100.0
    draw_tunnel(cv, wall, cam_x, cam_y, -200.0, 400.0)

    def at(wx, wy):
        return WINDOW_WIDTH / 2 + (wx - cam_x) * PX_PER_UNIT, WINDOW_HEIGHT / 2 + (wy - cam_y) * PX_PER_UNIT

    # orbs: three loose ones and a chain of two behind the craft
    for i, (wx, wy) in enumerate([(2620, -120), (2680, -140), (2740, -125),
                                  (2105, 95), (2065, 105)]):
        draw_thing(cv, sheet, "orb", *at(wx, wy), frame=i % 3, body_angle=37 * i)
    draw_thing(cv, sheet, "craft", *at(2160, 80), frame=0, body_angle=-25)
    # shots
    draw_shot(cv, sheet, 0, *at(2330, 180), heading=200)
    draw_shot(cv, sheet, 0, *at(2250, 210), heading=210)
    draw_shot(cv, sheet, 1, *at(2490, -30), heading=43)
    draw_shot(cv, sheet, 1, *at(2530, 30), heading=86)
    draw_shot(cv, sheet, 1, *at(2460, 10), heading=129)
    draw_shot(cv, sheet, 2, *at(2420, -150), heading=168)
    draw_shot(cv, sheet, 0, *at(2190, 120), heading=180, scale=2.0, alpha=0.5)
    # viruses
    draw_thing(cv, sheet, "stalker", *at(2480, 240), frame=1)
    draw_thing(cv, sheet, "spinner", *at(2560, 40), frame=2)
    draw_thing(cv, sheet, "drifter", *at(2350, -60), frame=0, body_angle=-30)
    draw_thing(cv, sheet, "barrier", *at(2700, 290), frame=1)
    draw_thing(cv, sheet, "hopper", *at(2620, -110 + 62), frame=0)
    draw_thing(cv, sheet, "drifter", *at(1970, 290), frame=0, angle=60, scale=2.5, alpha=0.7)
    # HUD, drawn in the game's frame stretched to the window; 70 % health, 60 % of the viruses left
    sx, sy = WINDOW_WIDTH / HUD.frame_width, WINDOW_HEIGHT / HUD.frame_height
    bar, title = HUD.bar_height, HUD.title_width
    cv.fill(0, 0, int(0.7 * HUD.frame_width * sx), int(bar * sy), (128, 0, 0))
    cv.fill(0, int(bar * sy), int(0.6 * HUD.frame_width * sx), int(2 * bar * sy), (0, 128, 0))
    cv.quad(titles, title / 2 * sx, bar / 2 * sy, title * sx, bar * sy, 0, 0, 1, 0.5, 1)
    cv.quad(titles, title / 2 * sx, 1.5 * bar * sy, title * sx, bar * sy, 0, 0, 1, 0, 0.5)
    cv.save(os.path.join(out, "scene.png"))

    middle = cv.picture().crop((200, 150, 600, 450))
    middle.resize((800, 600), Image.Resampling.NEAREST).save(os.path.join(out, "scene-zoom.png"))


def sprite_sheet_preview(out, sheet, wall):
    cv = Canvas(800, 520)
    for y in range(cv.h):
        for x in range(cv.w):
            cv.blend(x, y, wall.sample(x / 700.0, 0.25 + 0.5 * y / cv.h))
    for i, name in enumerate(SHEET.things):
        x = 60 + i * 110
        for f in range(3):
            draw_thing(cv, sheet, name, x, 420 - f * 120, frame=f, body_angle=25 * f)
    for k in range(4):
        draw_shot(cv, sheet, k, 60 + k * 110, 60, heading=0)
        draw_shot(cv, sheet, k, 60 + k * 110 + 55, 60, heading=135, scale=0.8)
    cv.save(os.path.join(out, "sprites.png"))


def screens(out, tex):
    sx, sy = WINDOW_WIDTH / HUD.frame_width, WINDOW_HEIGHT / HUD.frame_height
    for picture, buttons in game_pictures.screens():
        if picture.field not in tex:
            continue
        cv = Canvas(WINDOW_WIDTH, WINDOW_HEIGHT)
        cv.quad(tex[picture.field], WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2, WINDOW_WIDTH, WINDOW_HEIGHT,
                0, 0, 1, 0, 1)
        for b in buttons:
            cv.quad(tex[game_pictures.BUTTONS], (b.x0 + b.x1) / 2 * sx, (b.y0 + b.y1) / 2 * sy,
                    (b.x1 - b.x0) * sx, (b.y1 - b.y0) * sy, 0, 0, 1, b.t0, b.t1)
        cv.save(os.path.join(out, f"screen-{picture.name}.png"))


EXTRA_LINE_PITCH = 18.0  # frame units between the hint lines stacked in the preview
EXTRA_LINES_BOTTOM = 40.0
EXTRA_BACKDROPS = ((0, 0, 0), (128, 0, 0), (0, 128, 0))  # black, the health bar, the viruses' bar


def extras_preview(out, atlas, wall, titles):
    """Every caption where and as large as the game would draw it, the frame stretched over the
    window; the hint lines, which the game shows one at a time, stacked for comparison."""
    sx, sy = WINDOW_WIDTH / HUD.frame_width, WINDOW_HEIGHT / HUD.frame_height
    scale = game_pictures.extras_pixels_per_unit()
    boxes = {box.label: box for box in game_pictures.extras_boxes()}
    cv = Canvas(WINDOW_WIDTH, WINDOW_HEIGHT)

    def draw(box, cx, cy):  # centred at (cx, cy) in frame units, y up
        cv.quad(atlas, cx * sx, cy * sy, box.width / scale * sx, box.height / scale * sy, 0,
                *box.texture_rect(atlas.w, atlas.h))

    def write(text, x, cy):  # a string of cells from pen x; returns the pen after it
        for c in text:
            box = boxes[f"cell {c}"]
            draw(box, x + box.advance / scale / 2, cy)
            x += box.advance / scale
        return x

    # over the tunnel: "Paused" and its keys
    tunnel_bottom = int(WINDOW_HEIGHT * 0.45)
    for y in range(WINDOW_HEIGHT - tunnel_bottom):
        for x in range(cv.w):
            cv.blend(x, y, wall.sample(x / 700.0, 1.0 - y / (WINDOW_HEIGHT - tunnel_bottom)))
    middle = HUD.frame_width / 2
    draw(boxes["Paused"], middle, 380)
    draw(boxes["PausedKeys"], middle, 340)
    # the hints and tips, each over one of the backdrops in turn
    lines = [label for label in boxes if label.startswith(("Hint", "Tip"))]
    for i, label in enumerate(lines):
        cy = EXTRA_LINES_BOTTOM + EXTRA_LINE_PITCH * (len(lines) - 1 - i)
        top = int((cy + EXTRA_LINE_PITCH / 2) * sy)
        cv.fill(0, int((cy - EXTRA_LINE_PITCH / 2) * sy), WINDOW_WIDTH, top, EXTRA_BACKDROPS[i % 3])
        draw(boxes[label], middle, cy)
    # the HUD: 70 % health, 11 of 14 viruses left, the numbers after the titles
    bar, title = HUD.bar_height, HUD.title_width
    cv.fill(0, 0, int(0.7 * HUD.frame_width * sx), int(bar * sy), (128, 0, 0))
    cv.fill(0, int(bar * sy), int(11 / 14 * HUD.frame_width * sx), int(2 * bar * sy), (0, 128, 0))
    cv.quad(titles, title / 2 * sx, bar / 2 * sy, title * sx, bar * sy, 0, 0, 1, 0.5, 1)
    cv.quad(titles, title / 2 * sx, 1.5 * bar * sy, title * sx, bar * sy, 0, 0, 1, 0, 0.5)
    write("70%", title + 4, bar / 2)
    write("11/14", title + 4, 1.5 * bar)
    cv.save(os.path.join(out, "extras-preview.png"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/preview"
    os.makedirs(out, exist_ok=True)
    tex = {}  # by field
    for picture in game_pictures.all_pictures():
        if not os.path.exists(os.path.join(DATA, picture.file)):
            print(f"skipping {picture.name}: Data/{picture.file} not there")
            continue
        tex[picture.field] = Texture(picture.file)
        tex[picture.field].picture.save(os.path.join(out, picture.name + ".png"))
    sheet, wall, titles = (game_pictures.SHEET, game_pictures.TUNNEL, game_pictures.TITLES)
    only = os.environ.get("PREVIEW_ONLY", "")
    if (not only or "scene" in only) and all(f in tex for f in (sheet, wall, titles)):
        scene(out, tex[sheet], tex[wall], tex[titles])
    if (not only or "sprites" in only) and all(f in tex for f in (sheet, wall)):
        sprite_sheet_preview(out, tex[sheet], tex[wall])
    if (not only or "screens" in only) and game_pictures.BUTTONS in tex:
        screens(out, tex)
    if (not only or "extras" in only) and all(f in tex for f in (game_pictures.EXTRAS, wall, titles)):
        extras_preview(out, tex[game_pictures.EXTRAS], tex[wall], tex[titles])
    print(f"previews written to {out}")


if __name__ == "__main__":
    main()
