#!/usr/bin/env python3
# desktop_test.py -- the desktop entry, metainfo and manual pass their validators and agree with the game and
# each other; the icons are whole and remade alike
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DESKTOP = os.path.join(REPO, "desktop")
ENTRY = os.path.join(DESKTOP, "tarvenna.desktop")
METAINFO = os.path.join(DESKTOP, "org.tarvenna.Tarvenna.metainfo.xml")
MANUAL = os.path.join(DESKTOP, "tarvenna.6")
CONTROL = os.path.join(REPO, "debian", "control")
CHANGELOG = os.path.join(REPO, "debian", "changelog")
UPSTREAM_METADATA = os.path.join(REPO, "debian", "upstream", "metadata")
MAIN = os.path.join(REPO, "app", "main.cpp")
MANUAL_SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "CONTROLLERS", "FILES", "MESSAGES",
                   "SIGNALS", "ENVIRONMENT", "EXIT STATUS", "BUGS", "AUTHOR")
ENVIRONMENT = ("SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_GAMECONTROLLERCONFIG")
WINDOW_ICON = os.path.join(DESKTOP, "window-icon.tga")
MAKE_ICONS = os.path.join(REPO, "tools", "pictures", "make-icons.sh")
CRAFT_ICON = os.path.join(REPO, "tools", "pictures", "craft_icon.py")
ICON_SIZES = (16, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZE = 64
TGA_HEADER_BYTES = 18
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PACKAGE_OF = {  # the Debian package of each command the checks run
    "desktop-file-validate": "desktop-file-utils",
    "appstreamcli": "appstream",
    "man": "man-db",
    "mandoc": "mandoc",
    "rsvg-convert": "librsvg2-bin",
}
# The sources whose message boxes and window titles the manual must list, and the code that
# shows one: a message call, a fault text a reader returns, or a caption constant.
MESSAGE_SOURCES = ("app/window.cpp", "app/loop.cpp", "app/loop.h", "assets/tga.cpp")
MESSAGE_CALL = re.compile(r'\b(?:showMessage|fail|failAndRelease)\((.*?)\);|\breturn ("[^"]*");'
                          r'|Caption = ("[^"]*");', re.S)
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def needs(test, command):
    if shutil.which(command) is None:
        test.fail(f"{command} is not installed (Debian package {PACKAGE_OF[command]})")


def run(test, command, **options):
    needs(test, command[0])
    return subprocess.run(command, capture_output=True, text=True, **options)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _dirs, names in os.walk(folder) for name in names)


def entry_value(key):
    with open(ENTRY, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line.rstrip("\n").split("=", 1)[1]
    return None


def icon_png(size):
    return os.path.join(DESKTOP, "icons", "hicolor", f"{size}x{size}", "apps", entry_value("Icon") + ".png")


class Validators(unittest.TestCase):
    def test_desktopEntryIsValid(self):
        result = run(self, ["desktop-file-validate", ENTRY])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_metainfoHasNoErrorsOrWarnings(self):
        # validate-tree also finds the desktop entry the launchable names, laid out as installed.
        with tempfile.TemporaryDirectory() as root:
            share = os.path.join(root, "usr", "share")
            for folder, source in (("metainfo", METAINFO), ("applications", ENTRY)):
                os.makedirs(os.path.join(share, folder))
                shutil.copy(source, os.path.join(share, folder))
            for command in (["appstreamcli", "validate", "--no-net", METAINFO],
                            ["appstreamcli", "validate-tree", "--no-net", root]):
                with self.subTest(command=command[1]):
                    result = run(self, command)
                    output = result.stdout + result.stderr
                    self.assertEqual(result.returncode, 0, output)
                    self.assertNotRegex(output, r"(?m)^\s*[EW]: ", output)
                    if command[1] == "validate-tree":  # a tree it finds nothing in passes too
                        self.assertIn(os.path.basename(METAINFO), output)

    def test_manualFormatsWithoutWarnings(self):
        for width in (None, "80"):
            with self.subTest(MANWIDTH=width):
                env = {k: v for k, v in os.environ.items() if k != "MANWIDTH"}
                if width:
                    env["MANWIDTH"] = width
                result = run(self, ["man", "--warnings", "-l", MANUAL], env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
        # mandoc's lint, down to its style notes (lines over 80 bytes, empty link blocks, ...).
        result = run(self, ["mandoc", "-Tlint", "-Wstyle", MANUAL])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_manualListsEveryMessageAsShown(self):
        env = dict(os.environ, MANWIDTH="300", LC_ALL="C.UTF-8")
        shown = run(self, ["man", "-l", MANUAL], env=env).stdout
        page = " ".join(re.sub("\u2010\n\\s*", "", shown).split())  # words hyphenated at a line end joined
        for source in MESSAGE_SOURCES:
            with open(os.path.join(REPO, source), encoding="utf-8") as f:
                code = f.read()
            for call in MESSAGE_CALL.finditer(code):
                for literal in STRING.findall("".join(part or "" for part in call.groups())):
                    for line in literal.encode().decode("unicode_escape").split("\n"):
                        with self.subTest(source=source, text=line):
                            text = " ".join(line.split())
                            self.assertTrue(text in page, f"{text!r} is not in the manual")


def shown_manual():
    """The manual as man shows it, wide enough that no line is broken."""
    env = dict(os.environ, MANWIDTH="300", LC_ALL="C.UTF-8")
    return subprocess.run(["man", "-l", MANUAL], env=env, capture_output=True, text=True).stdout


def manual_sections(page):
    """The shown manual's sections by their headings, each as its text."""
    parts = re.split(r"(?m)^([A-Z][A-Z ]+)$", page)
    return {heading: text for heading, text in zip(parts[1::2], parts[2::2])}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def package_descriptions():
    return " ".join(re.findall(r"(?ms)^Description: (.*?)(?=^\S|\Z)", read(CONTROL)))


class Papers(unittest.TestCase):
    """The manual, the metainfo, the package's description and the changelog say what the game does."""

    def setUp(self):
        needs(self, "man")
        self.sections = manual_sections(shown_manual())

    def test_theManualHasEverySectionAndNamesTheVariablesSdlReads(self):
        for heading in MANUAL_SECTIONS:
            with self.subTest(section=heading):
                self.assertIn(heading, self.sections)
        for variable in ENVIRONMENT:
            with self.subTest(variable=variable):
                self.assertIn(variable, self.sections["ENVIRONMENT"])

    def test_theManualDescribesEveryOptionOfTheGamesUsage(self):
        usage = re.search(r"usage\[\] =(.*?);", read(MAIN), re.S).group(1)
        options = re.findall(r'"\s+(-\w, )?(--[a-z-]+)', usage)
        self.assertIn(("", "--data"), options)
        self.assertIn(("-h, ", "--help"), options)
        for short, option in options:
            with self.subTest(option=option):
                self.assertRegex(self.sections["OPTIONS"], rf"(?m)^\s+{short}{option}\b")
                self.assertIn(option, self.sections["SYNOPSIS"])

    def test_everyExitStatusIsDescribed(self):
        for status in ("0", "1", "2"):
            with self.subTest(status=status):
                self.assertRegex(self.sections["EXIT STATUS"], rf"(?m)^\s+{status}\s+\S")

    def test_theVersionAndTheBugTrackerAreTheSameEverywhere(self):
        metainfo = ET.parse(METAINFO).getroot()
        project = re.search(r"project\(tarvenna VERSION (\S+)", read(os.path.join(REPO, "CMakeLists.txt"))).group(1)
        versions = {  # where the version is written, and what it says there
            "debian/changelog": re.match(r"tarvenna \(([^)-]+)", read(CHANGELOG)).group(1),
            "the metainfo's newest release": metainfo.find("releases/release").get("version"),
            "the manual's title line": re.search(r'^\.TH .*"Tarvenna (\S+)"', read(MANUAL), re.M).group(1),
        }
        for where, version in versions.items():
            with self.subTest(where=where):
                self.assertEqual(version, project)
        tracker = metainfo.find("url[@type='bugtracker']").text
        self.assertIn(tracker, self.sections["BUGS"])
        self.assertTrue(metainfo.find("url[@type='vcs-browser']").text.startswith("https://"))

    def test_theUpstreamAddressesAreTheSameEverywhere(self):
        metainfo = ET.parse(METAINFO).getroot()
        control = dict(re.findall(r"(?m)^([A-Z][\w-]*): (\S+)$", read(CONTROL).split("\n\n")[0]))
        metadata = dict(re.findall(r"(?m)^([A-Z][\w-]*): (\S+)$", read(UPSTREAM_METADATA)))
        pairs = {  # the field of debian/upstream/metadata, and what else names the same address
            "Bug-Database": metainfo.find("url[@type='bugtracker']").text,
            "Repository": control["Vcs-Git"],
            "Repository-Browse": control["Vcs-Browser"],
            "Documentation": metainfo.find("url[@type='homepage']").text,
        }
        self.assertEqual(control["Vcs-Browser"], metainfo.find("url[@type='vcs-browser']").text)
        self.assertEqual(control["Homepage"], metainfo.find("url[@type='homepage']").text)
        for field, address in pairs.items():
            with self.subTest(field=field):
                self.assertEqual(metadata.get(field), address)

    def test_thePapersSpeakOfControllersAndSound(self):
        metainfo = ET.parse(METAINFO).getroot()
        controls = [control.text for control in metainfo.findall("supports/control")]
        self.assertEqual(sorted(controls), ["gamepad", "keyboard"])
        self.assertIsNotNone(metainfo.find("releases/release/description/p"))
        papers = {
            "the manual": " ".join(self.sections["DESCRIPTION"].split()),
            "the metainfo": " ".join(" ".join(metainfo.find("description").itertext()).split()),
            "the package descriptions": " ".join(package_descriptions().split()),
        }
        for where, text in papers.items():
            with self.subTest(paper=where):
                self.assertIn("controller", text)
                self.assertIn("sound", text)
                self.assertRegex(text, r"\bN switches")
                self.assertNotIn("keyboard alone", text)


class Icons(unittest.TestCase):
    def test_everyPngIsItsSizeWithATransparentCornerAndAnOpaqueMiddle(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                with open(icon_png(size), "rb") as f:
                    head = f.read(29)
                self.assertEqual(head[:8], PNG_SIGNATURE)
                self.assertEqual(head[12:16], b"IHDR")
                width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
                self.assertEqual((width, height, depth, colour), (size, size, 8, 6))  # 8-bit RGBA
                with Image.open(icon_png(size)) as picture:
                    pixels = picture.tobytes()
                middle = (size // 2 * size + size // 2) * 4
                self.assertEqual((pixels[3], pixels[middle + 3]), (0, 255))

    def test_scalableIconIsSquareAndSelfContained(self):
        path = os.path.join(DESKTOP, "icons", "hicolor", "scalable", "apps", entry_value("Icon") + ".svg")
        root = ET.parse(path).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(root.get("width"), root.get("height"))
        _, _, w, h = root.get("viewBox").split()
        self.assertEqual(w, h)
        refs = [v for node in root.iter() for k, v in node.attrib.items() if k.endswith("href")]
        self.assertEqual(refs, [])

    def test_windowIconIsThe64PixelIconAsA32BitTgaBottomRowFirst(self):
        with open(WINDOW_ICON, "rb") as f:
            tga = f.read()
        side = WINDOW_ICON_SIZE
        self.assertEqual(tga[:12], bytes([0, 0, 2]) + bytes(9))  # no ID, no colour map, type 2, origin 0
        self.assertEqual(struct.unpack("<HHBB", tga[12:18]), (side, side, 32, 8))
        self.assertEqual(len(tga), TGA_HEADER_BYTES + side * side * 4)
        body = tga[TGA_HEADER_BYTES:]
        self.assertIn(255, body[3::4], "no opaque pixel")
        with Image.open(icon_png(side)) as picture:
            png = picture.tobytes()
        for y in range(side):
            stored = body[(side - 1 - y) * side * 4:(side - y) * side * 4]
            shown = png[y * side * 4:(y + 1) * side * 4]
            bgra = bytearray(shown)
            bgra[0::4], bgra[2::4] = shown[2::4], shown[0::4]
            self.assertEqual(stored, bytes(bgra), f"row {y} from the top")

    def test_makeIconsRemakesTheCommittedFilesByteForByte(self):
        needs(self, "rsvg-convert")
        with tempfile.TemporaryDirectory() as out:
            result = subprocess.run([MAKE_ICONS, out], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            made = files_under(out)
            self.assertEqual(len(made), len(ICON_SIZES) + 2, made)  # the PNGs, the SVG, the TGA
            for name in made:
                with self.subTest(file=name):
                    with open(os.path.join(out, name), "rb") as a, open(os.path.join(DESKTOP, name), "rb") as b:
                        self.assertTrue(a.read() == b.read(), f"{name} differs from the committed file")

    def test_anEmptyRenderFails(self):
        needs(self, "rsvg-convert")
        with tempfile.TemporaryDirectory() as tmp:
            blank = os.path.join(tmp, "blank.png")
            Image.new("RGBA", (16, 16)).save(blank)
            strip = os.path.join(tmp, "strip.svg")
            with open(strip, "w", encoding="utf-8") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="128">'
                        '<g transform="translate(64 64)"><circle r="30" fill="none"/></g></svg>')
            cases = [  # step, its arguments, what it leaves behind if it wrongly succeeds
                ("check", [blank, "16"], None),
                ("svg", [strip, os.path.join(tmp, "icon.svg")], os.path.join(tmp, "icon.svg")),
            ]
            for step, args, output in cases:
                with self.subTest(step=step):
                    result = subprocess.run([sys.executable, CRAFT_ICON, step, *args],
                                            capture_output=True, text=True)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn("empty", result.stderr)
                    if output:
                        self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
