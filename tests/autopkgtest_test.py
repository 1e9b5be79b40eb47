#!/usr/bin/env python3
# autopkgtest_test.py -- debian/tests/control as autopkgtest itself reads it: every test parsed,
# none skipped on the runner the packages are tested with, each naming the game by its path
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
AUTOPKGTEST_LIB = "/usr/share/autopkgtest/lib"  # Debian's package autopkgtest
TESTS = {"version-and-help", "menu"}
# What the null runner offers as root, which tools/package/test-package.sh runs them with.
NULL_RUNNER = ["isolation-machine", "root-on-testbed"]
GAME = "/usr/games/tarvenna"  # root's PATH has no /usr/games


def parse(srcdir):
    """autopkgtest's own parser on srcdir: (tests, some skipped, what it said of the skipped)."""
    sys.path.insert(0, AUTOPKGTEST_LIB)
    import testdesc  # noqa: E402
    said = io.StringIO()
    with redirect_stdout(said), redirect_stderr(said):
        tests, skipped = testdesc.parse_debian_source(srcdir, NULL_RUNNER, "amd64", auto_control=False)
    return tests, skipped, said.getvalue()


def runs_the_game_by_path(text):
    """Whether text runs the game, and only by its full path."""
    bare = re.search(r"(?<![/\w.-])tarvenna(?=\s+-)", text)
    return GAME in text and bare is None


class Control(unittest.TestCase):
    def setUp(self):
        if not os.path.isfile(os.path.join(AUTOPKGTEST_LIB, "testdesc.py")):
            self.fail("autopkgtest is not installed (Debian package autopkgtest)")

    def test_everyTestIsParsedAndNoneSkipped(self):
        tests, skipped, said = parse(REPO)
        self.assertFalse(skipped, said)
        self.assertEqual({test.name for test in tests}, TESTS)
        for test in tests:
            with self.subTest(test=test.name):
                self.assertIn("tarvenna", test.depends)
                if test.path:
                    script = os.path.join(REPO, test.path)
                    self.assertTrue(os.access(script, os.X_OK), f"{test.path} is not executable")
                    with open(script, encoding="utf-8") as f:
                        self.assertTrue(runs_the_game_by_path(f.read()), f"{test.path} runs the game by name")
                else:
                    self.assertTrue(runs_the_game_by_path(test.command), test.command)

    def test_aFaultInTheControlFileIsFound(self):
        # The parser is strict enough to be worth asking: each of these faults fails or skips.
        faults = {
            "an unknown field": "Tests: menu\nDepends: tarvenna\nRestriction: allow-stderr\n",
            "an unknown restriction": "Tests: menu\nDepends: tarvenna\nRestrictions: allow-sterr\n",
            "both Tests and Test-Command": "Tests: menu\nTest-Command: true\n",
            "a broken dependency": "Test-Command: true\nDepends: tarvenna (>= \n",
        }
        with tempfile.TemporaryDirectory() as srcdir:
            os.makedirs(os.path.join(srcdir, "debian", "tests"))
            shutil.copy(os.path.join(REPO, "debian", "control"), os.path.join(srcdir, "debian"))
            shutil.copy(os.path.join(REPO, "debian", "tests", "menu"), os.path.join(srcdir, "debian", "tests"))
            for fault, text in faults.items():
                with self.subTest(fault=fault):
                    with open(os.path.join(srcdir, "debian", "tests", "control"), "w", encoding="utf-8") as f:
                        f.write(text)
                    try:
                        tests, skipped, _ = parse(srcdir)
                    except Exception:  # testdesc.InvalidControl
                        continue
                    self.assertTrue(skipped or not tests, f"{fault} passed: {[t.name for t in tests]}")

    def test_theCommandsRunInAShell(self):
        # The Test-Command is handed to sh as it stands; a syntax error would fail only on a testbed.
        tests, _, _ = parse(REPO)
        for test in tests:
            text = test.command
            if test.path:
                with open(os.path.join(REPO, test.path), encoding="utf-8") as f:
                    text = f.read()
            with self.subTest(test=test.name):
                result = subprocess.run(["sh", "-n", "-c", text], capture_output=True, text=True)
                self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
