#!/usr/bin/env python3
# readme_test.py -- what the README and the docs say of the repository stays true: the paths they
# name are in it (and none outside it), the set-up options are set-up's, the pictures are counted
# as Data/ holds them, and the game's version is named only as the CMake project gives it
import glob
import os
import re
import subprocess
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DOCUMENTS = ["README.md", "art/README.md", *sorted(os.path.relpath(path, REPO)
                                                   for path in glob.glob(os.path.join(REPO, "docs", "*.md")))]
# Where the pictures are counted in words: the README, the manual, the packages' descriptions.
COUNTED = ["README.md", "desktop/tarvenna.6", "debian/control"]
NUMBERS = {word: n for n, word in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen".split())}
PLACEHOLDER = "VERSION"  # how the README writes the version in file names


def read(path):
    with open(os.path.join(REPO, path), encoding="utf-8") as f:
        return f.read()


def top_level():
    """What the repository holds at its root, but the build folders it makes."""
    return {name for name in os.listdir(REPO) if not name.startswith(("build", "fresh", ".git"))}


def named_paths(text):
    """Every word of a `code` span, an indented block of code or a link's target that names a place
    in the repository, or leads out of it (../)."""
    roots = top_level()
    spans = re.findall(r"`([^`\n]+)`", text) + re.findall(r"\]\(([^)\s]+)\)", text) + \
        [line.split("#")[0] for line in text.splitlines() if line.startswith("    ")]
    found = []
    for span in spans:
        for word in span.split():
            word = word.rstrip(",.;:)").lstrip("(./") if not word.startswith("../") else word
            if "<" in word:  # a pattern, such as Data/<name>.tga
                continue
            if word.startswith("../") or word.split("/")[0] in roots and ("/" in word or word in roots):
                found.append(word)
    return found


def number_before(text, noun):
    """The numbers written in words just before noun (a regular expression), as (word, value)."""
    words = "|".join(NUMBERS)
    return [(m.group(1), NUMBERS[m.group(1).lower()])
            for m in re.finditer(rf"\b({words})(?:\s+\S+)?\s+{noun}", text, re.I)]


class Readme(unittest.TestCase):
    def test_everyPathNamedIsInTheRepository(self):
        for document in DOCUMENTS:
            for path in named_paths(read(document)):
                with self.subTest(document=document, path=path):
                    self.assertFalse(path.startswith("../"), f"{document} names {path}, outside the repository")
                    self.assertTrue(glob.glob(os.path.join(REPO, path)), f"{document} names {path}, which is not there")

    def test_theSetUpOptionsAreSetUpsOwn(self):
        usage = re.search(r"^usage\(\) \{ echo \"usage: tools/setup.sh (.*?)\"", read("tools/setup.sh"), re.M).group(1)
        options = set(re.findall(r"--[a-z]+", usage))
        readme = read("README.md")
        named = set(re.findall(r"tools/setup\.sh (--[a-z]+)", readme))
        table = readme.split("## Set-up")[1].split("\n## ")[0]
        self.assertEqual(named - options, set(), "the README names options set-up does not take")
        for option in options - {"--list", "--profiling"}:
            with self.subTest(option=option):
                self.assertIn(f"`tools/setup.sh {option}`" if option != "--all" else "(`--all`)", table)
        # Each set the table names is one set-up can list.
        for option in options - {"--list", "--profiling"}:
            listed = subprocess.run(["bash", os.path.join(REPO, "tools", "setup.sh"), option, "--list"],
                                    capture_output=True, text=True)
            with self.subTest(listing=option):
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertTrue(listed.stdout.split())

    def test_thePicturesAreCountedAsDataHoldsThem(self):
        pictures = len(glob.glob(os.path.join(REPO, "Data", "*.tga")))
        designed = len(re.findall(r"^PICTURE\(", read("assets/pictures.def"), re.M))
        self.assertLess(designed, pictures)  # the additions' own is among them
        for document in COUNTED:
            text = read(document)
            said = number_before(text, r"(?:pictures|`Data/\*\.tga`)")
            if document == "README.md":
                self.assertTrue(said, "the README counts no pictures")
            for word, value in said:
                with self.subTest(document=document, said=word):
                    self.assertEqual(value, pictures, f"{document} says {word} pictures; Data/ holds {pictures}")
            for word in re.findall(r"design's (\w+) \(", text):
                with self.subTest(document=document, design=word):
                    self.assertEqual(NUMBERS.get(word.lower()), designed)

    def test_theVersionIsNamedOnlyAsTheProjectGivesIt(self):
        version = re.search(r"project\(tarvenna VERSION (\S+)", read("CMakeLists.txt")).group(1)
        readme = read("README.md")
        self.assertIn(PLACEHOLDER, readme)
        for named in re.findall(r"\btarvenna[-_](?:web-)?(\d+\.\d+\.\d+)|\bversion (\d+\.\d+\.\d+)", readme, re.I):
            with self.subTest(named=named):
                self.assertEqual("".join(named), version)


if __name__ == "__main__":
    unittest.main()
