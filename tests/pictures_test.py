#!/usr/bin/env python3
# pictures_test.py -- the picture check refuses a sprite sheet or button picture with nothing drawn,
# a picture that is not as assets/pictures.def or assets/extras.def lists it, and an atlas whose
# texts are not in the rectangles assets/extras_atlas.h gives them
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO, "tools", "pictures"))
import game_pictures  # noqa: E402
import picture_io  # noqa: E402
from PIL import Image  # noqa: E402

CHECK = os.path.join(REPO, "tools", "pictures", "check-pictures.py")


BANDS = 8


def cleared(path, keep):
    """The picture at path with every pixel whose band (of eight, first stored first) is not in
    keep made fully transparent, written back as run-length TGA."""
    with open(path, "rb") as f:
        picture = picture_io.decode_tga(f.read())
    band_height = picture.height // BANDS
    for band in set(range(BANDS)) - keep:
        top = picture.height - (band + 1) * band_height  # the picture's rows run top-down
        picture.paste((0,) * len(picture.mode), (0, top, picture.width, top + band_height))
    with open(path, "wb") as f:
        f.write(picture_io.encode_tga(picture, rle=True))


def reworked(path, change):
    """Applies change to the picture at path, as Pillow's top-down picture, and writes it back."""
    with open(path, "rb") as f:
        picture = picture_io.decode_tga(f.read())
    picture = change(picture)
    with open(path, "wb") as f:
        f.write(picture_io.encode_tga(picture, rle=True))


def atlas_box(label):
    return next(box for box in game_pictures.extras_boxes() if box.label == label)


def cleared_box(label):
    """The atlas with one rectangle, given from the SVG's top, made transparent."""
    def change(picture):
        box = atlas_box(label)
        picture.paste((0, 0, 0, 0), (box.x, box.y, box.x + box.width, box.y + box.height))
        return picture
    return change


def moved_box(label, dy):
    """The atlas with one rectangle's contents moved dy pixels down, as a text moved in the SVG
    and not in the header."""
    def change(picture):
        box = atlas_box(label)
        area = (box.x, box.y, box.x + box.width, box.y + box.height)
        text = picture.crop(area)
        picture.paste((0, 0, 0, 0), area)
        picture.alpha_composite(text, (box.x, box.y + dy))
        return picture
    return change


def upside_down(picture):
    """Rows stored top first: the atlas as a reader that honoured another row order would see it."""
    return picture.transpose(Image.Transpose.FLIP_TOP_BOTTOM)


class PictureCheck(unittest.TestCase):
    def run_check(self, spoil):
        with tempfile.TemporaryDirectory() as data:
            for name in os.listdir(os.path.join(REPO, "Data")):
                shutil.copy(os.path.join(REPO, "Data", name), data)
            spoil(data)
            return subprocess.run([sys.executable, CHECK, data], capture_output=True, text=True)

    def test_shippedPicturesPass(self):
        result = self.run_check(lambda data: None)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_emptyOrPartlyEmptyPicturesFail(self):
        cases = [  # picture, bands left drawn, what the check must name
            ("viruses.tga", set(), "band 0 column 0"),
            ("viruses.tga", set(range(8)) - {4}, "band 4 column 1"),
            ("buttons.tga", set(range(8)) - {7}, "band 7"),
        ]
        for name, keep, named in cases:
            with self.subTest(name=name, keep=sorted(keep)):
                result = self.run_check(lambda data: cleared(os.path.join(data, name), keep))
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(f"BAD  {name}", result.stdout)
                self.assertIn(named, result.stdout)

    def test_atlasTextsOutOfTheirRectanglesFail(self):
        atlas = game_pictures.picture(game_pictures.EXTRAS).file
        cases = [  # how the atlas is spoilt, what the check must name
            (cleared_box("HintStroke"), "nothing drawn in: HintStroke"),
            (cleared_box("cell %"), "nothing drawn in: cell %"),
            (moved_box("TipShot", 6), "ink just outside: TipShot"),
            (moved_box("Paused", -6), "ink just outside: Paused"),
            (upside_down, "ink just outside: Paused"),
        ]
        for change, named in cases:
            with self.subTest(named=named):
                result = self.run_check(lambda data: reworked(os.path.join(data, atlas), change))
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn(f"BAD  {atlas}", result.stdout)
                self.assertIn(named, result.stdout)

    def test_aPictureOfAnotherSizeThanListedFails(self):
        listed = game_pictures.picture(game_pictures.TITLES)

        def halved(data):
            path = os.path.join(data, listed.file)
            with open(path, "rb") as f:
                picture = picture_io.decode_tga(f.read())
            picture = picture.resize((picture.width, picture.height // 2))
            with open(path, "wb") as f:
                f.write(picture_io.encode_tga(picture, rle=listed.type == 10))

        result = self.run_check(halved)
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn(f"BAD  {listed.file}", result.stdout)
        self.assertIn(f"lists {listed.width}x{listed.height}", result.stdout)


if __name__ == "__main__":
    unittest.main()
