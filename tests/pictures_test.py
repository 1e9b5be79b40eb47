#!/usr/bin/env python3
# pictures_test.py -- the picture check refuses a sprite sheet or button picture with nothing drawn,
# and a picture that is not as assets/pictures.def lists it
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
