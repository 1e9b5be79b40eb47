#!/usr/bin/env python3
# setup_test.py -- set-up on a system without dpkg and apt-get: goes on when all is there, names what is not
import os
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SETUP = os.path.join(REPO, "tools", "setup.sh")
SYSTEM_PATH = ["/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"]


def run_without(*hidden, env=None):
    """Runs set-up with a PATH that has every command of this system but dpkg, apt-get and hidden,
    and the variables of env added."""
    with tempfile.TemporaryDirectory() as path:
        for folder in SYSTEM_PATH:
            if not os.path.isdir(folder):
                continue
            for name in os.listdir(folder):
                link = os.path.join(path, name)
                if name in ("dpkg-query", "apt-get") + hidden or os.path.lexists(link):
                    continue
                os.symlink(os.path.join(folder, name), link)
        return subprocess.run(["/bin/bash", SETUP], env=dict(os.environ, PATH=path, **(env or {})),
                              capture_output=True, text=True)


class SetupWithoutApt(unittest.TestCase):
    # The test command runs set-up first, so everything is installed here.
    def test_goesOnWhenEverythingIsThere(self):
        result = run_without()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_namesThePackagesOfMissingCommandsAndFails(self):
        result = run_without("xdotool", "rsvg-convert")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("xdotool: the command xdotool", result.stderr)
        self.assertIn("librsvg2-bin: the command rsvg-convert", result.stderr)
        self.assertNotIn("cmake", result.stderr)

    def test_namesThePackageOfAMissingPythonModuleAndFails(self):
        with tempfile.TemporaryDirectory() as shadow:
            # A PIL that fails to import, found before the installed one.
            os.mkdir(os.path.join(shadow, "PIL"))
            with open(os.path.join(shadow, "PIL", "__init__.py"), "w") as f:
                f.write("raise ImportError('hidden')\n")
            result = run_without(env={"PYTHONPATH": shadow})
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("python3-pil: the Python module PIL", result.stderr)
        self.assertNotIn("python3-xlib", result.stderr)


if __name__ == "__main__":
    unittest.main()
