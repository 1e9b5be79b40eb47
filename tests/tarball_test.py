#!/usr/bin/env python3
# tarball_test.py -- the upstream tarball: the committed tree under tarvenna-VERSION/, the same bytes
# from a clone in another folder, and a checksum file sha256sum accepts
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
TOOL = os.path.join("tools", "package", "make-tarball.sh")


def git(*args, cwd=REPO):
    return subprocess.run(["git", *args], cwd=cwd, capture_output=True, text=True, check=True).stdout


def make(tree, out):
    result = subprocess.run(["bash", os.path.join(tree, TOOL), "--out", out], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stdout + result.stderr)
    return result.stdout


class Tarball(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("git") is None or shutil.which("xz") is None:
            raise AssertionError("the tarball needs git and xz (Debian packages git and xz-utils)")
        with open(os.path.join(REPO, "CMakeLists.txt"), encoding="utf-8") as f:
            cls.version = re.search(r"project\(tarvenna VERSION (\S+)", f.read()).group(1)
        cls.scratch = tempfile.mkdtemp(prefix="tarvenna-tarball-")
        cls.name = f"tarvenna-{cls.version}.tar.xz"
        cls.here = os.path.join(cls.scratch, "here")
        make(REPO, cls.here)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_itHoldsTheCommittedTreeUnderItsVersion(self):
        committed = git("ls-tree", "-r", "--name-only", "HEAD").split("\n")[:-1]
        with tarfile.open(os.path.join(self.here, self.name)) as tar:
            members = [member for member in tar.getmembers() if not member.isdir()]
            self.assertEqual(sorted(member.name for member in members),
                             sorted(f"tarvenna-{self.version}/{path}" for path in committed))
            self.assertEqual({(member.uid, member.gid) for member in members}, {(0, 0)})
            self.assertEqual({member.mtime for member in members}, {int(git("log", "-1", "--format=%ct").strip())})

    def test_aCloneElsewhereMakesTheSameBytes(self):
        clone = os.path.join(self.scratch, "elsewhere", "clone")
        git("clone", "-q", "--no-hardlinks", REPO, clone, cwd=self.scratch)
        subprocess.run(["git", "config", "tar.umask", "0077"], cwd=clone, check=True)  # settings do not count
        there = os.path.join(self.scratch, "there")
        make(clone, there)
        with open(os.path.join(self.here, self.name), "rb") as a, open(os.path.join(there, self.name), "rb") as b:
            self.assertTrue(a.read() == b.read(), "two tarballs of one commit differ")

    def test_theChecksumFileChecksTheTarball(self):
        check = subprocess.run(["sha256sum", "-c", self.name + ".sha256"], cwd=self.here,
                               capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, f"{self.name}: OK\n"))
        spoiled = os.path.join(self.scratch, "spoiled")
        shutil.copytree(self.here, spoiled)
        with open(os.path.join(spoiled, self.name), "r+b") as f:
            f.seek(100)
            byte = f.read(1)
            f.seek(100)
            f.write(bytes([byte[0] ^ 1]))
        check = subprocess.run(["sha256sum", "-c", self.name + ".sha256"], cwd=spoiled, capture_output=True)
        self.assertNotEqual(check.returncode, 0)


if __name__ == "__main__":
    unittest.main()
