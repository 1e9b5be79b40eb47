# pictures.py -- what the window should show, computed from Data/ alone, and how close a capture is
import os
import struct

PLAIN, RUN_LENGTH = 2, 10

SCREEN_W, SCREEN_H = 640.0, 480.0  # the frame every screen is laid out in

# Rectangles of the 640 x 480 frame (from the bottom) and bands of Data/buttons.tga.
MENU_BUTTONS = [((240, 80, 400, 120), (0.375, 0.5)), ((240, 140, 400, 180), (0.75, 0.875)),
                ((240, 200, 400, 240), (0.625, 0.75)), ((240, 260, 400, 300), (0.5, 0.625))]
MENU_BUTTON = [((460, 20, 620, 60), (0.875, 1.0))]


def read_tga(path):
    """Types 2 and 10, 24 and 32 bits, decoded here and not by the tools that wrote the files: the
    size, the channels and RGB(A) pixels with the rows in file order, the first stored row t = 0."""
    data = open(path, "rb").read()
    kind = data[2]
    width, height, bits = struct.unpack_from("<HHB", data, 12)
    channels, count = bits // 8, width * height
    body = memoryview(data)[18 + data[0]:]
    if kind == PLAIN:
        raw = bytes(body[:count * channels])
    elif kind == RUN_LENGTH:
        out, at = bytearray(), 0
        while len(out) < count * channels:
            header = body[at]
            at += 1
            if header < 128:
                size = (header + 1) * channels
                out += body[at:at + size]
                at += size
            else:
                out += bytes(body[at:at + channels]) * (header - 127)
                at += channels
        raw = bytes(out[:count * channels])
    else:
        raise ValueError(f"{path}: image type {kind}")
    pixels = bytearray(raw)
    pixels[0::channels], pixels[2::channels] = raw[2::channels], raw[0::channels]  # BGR(A) to RGB(A)
    return width, height, channels, bytes(pixels)


class Texture:
    """A decoded picture sampled as the game's textures are: linear, repeating, t = 0 first stored row."""

    def __init__(self, path):
        self.width, self.height, self.channels, self.pixels = read_tga(path)

    def texel(self, i, j):
        i %= self.width
        j %= self.height
        at = (j * self.width + i) * self.channels
        texel = list(self.pixels[at:at + self.channels])
        return texel + [255] if self.channels == 3 else texel

    def sample(self, s, t):
        x = s * self.width - 0.5
        y = t * self.height - 0.5
        i, j = int(x // 1), int(y // 1)
        fx, fy = x - i, y - j
        a, b = self.texel(i, j), self.texel(i + 1, j)
        c, d = self.texel(i, j + 1), self.texel(i + 1, j + 1)
        return [(a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy for k in range(4)]


def expected_screen(data_dir, picture, buttons, x, y):
    """The colour at frame point (x, y) of a screen: its picture, its buttons blended over it."""
    colour = Texture.cached(os.path.join(data_dir, picture)).sample(x / SCREEN_W, y / SCREEN_H)[:3]
    for (x0, y0, x1, y1), (t0, t1) in buttons:
        if x0 <= x < x1 and y0 <= y < y1:
            texel = Texture.cached(os.path.join(data_dir, "buttons.tga")).sample(
                (x - x0) / (x1 - x0), t0 + (t1 - t0) * (y - y0) / (y1 - y0))
            alpha = texel[3] / 255.0
            colour = [texel[k] * alpha + colour[k] * (1 - alpha) for k in range(3)]
    return colour


_cache = {}


def _cached(path):
    if path not in _cache:
        _cache[path] = Texture(path)
    return _cache[path]


Texture.cached = staticmethod(_cached)


def screen_match(capture, data_dir, picture, buttons, tolerance=24, grid=(40, 30)):
    """Share of grid points where the capture is within tolerance of the expected screen."""
    width, height, pixels = capture
    good = total = 0
    for gy in range(grid[1]):
        for gx in range(grid[0]):
            px = int((gx + 0.5) * width / grid[0])
            py = int((gy + 0.5) * height / grid[1])
            # Window pixel centre -> frame point, y measured from the bottom.
            x = (px + 0.5) * SCREEN_W / width
            y = (height - py - 0.5) * SCREEN_H / height
            want = expected_screen(data_dir, picture, buttons, x, y)
            at = (py * width + px) * 3
            got = pixels[at:at + 3]
            total += 1
            if all(abs(got[k] - want[k]) <= tolerance for k in range(3)):
                good += 1
    return good / total


def region_match(capture, data_dir, picture, buttons, rect, grid=(16, 4)):
    """Share of grid points inside one frame rectangle (x0, y0, x1, y1) that are within tolerance."""
    width, height, pixels = capture
    x0, y0, x1, y1 = rect
    good = total = 0
    for gy in range(grid[1]):
        for gx in range(grid[0]):
            x = x0 + (gx + 0.5) * (x1 - x0) / grid[0]
            y = y0 + (gy + 0.5) * (y1 - y0) / grid[1]
            px = int(x * width / SCREEN_W)
            py = height - 1 - int(y * height / SCREEN_H)
            # The sampled pixel's own centre, back on the frame.
            want = expected_screen(data_dir, picture, buttons, (px + 0.5) * SCREEN_W / width,
                                   (height - py - 0.5) * SCREEN_H / height)
            at = (py * width + px) * 3
            got = pixels[at:at + 3]
            total += 1
            good += all(abs(got[k] - want[k]) <= 24 for k in range(3))
    return good / total
