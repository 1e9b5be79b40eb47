#!/usr/bin/env python3
# setup_test.py -- set-up: what each purpose installs, one quiet line with apt, and on a system
# without dpkg and apt-get, going on when all is there and naming what is not
import os
import re
import stat
import subprocess
import tempfile
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SETUP = os.path.join(REPO, "tools", "setup.sh")
CONTROL = os.path.join(REPO, "debian", "control")
SYSTEM_PATH = ["/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"]


def build_depends():
    """debian/control's Build-Depends as (package, profile), read here independently of set-up."""
    with open(CONTROL, encoding="utf-8") as f:
        source = f.read().split("\n\n")[0]
    lines = [line for line in source.splitlines() if not line.startswith("#")]
    field = re.search(r"^Build-Depends:(.*?)(?=^\S)", "\n".join(lines) + "\nEnd:", re.S | re.M).group(1)
    entries = []
    for entry in field.split(","):
        if entry.strip():
            name = entry.split("|")[0].split()[0]
            profile = re.search(r"<([^>]*)>", entry)
            entries.append((name, profile.group(1) if profile else None))
    return entries


def listed(*options):
    result = subprocess.run(["/bin/bash", SETUP, *options, "--list"], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return result.stdout.split()


def path_with(folder, hidden=()):
    """Links every command of this system but dpkg-query, apt-get and hidden into folder."""
    for system in SYSTEM_PATH:
        if not os.path.isdir(system):
            continue
        for name in os.listdir(system):
            link = os.path.join(folder, name)
            if name in ("dpkg-query", "apt-get", "sudo") + tuple(hidden) or os.path.lexists(link):
                continue
            os.symlink(os.path.join(system, name), link)
    return folder


def run_without(*hidden, options=(), env=None):
    """Runs set-up with a PATH that has every command of this system but dpkg, apt-get and hidden,
    and the variables of env added."""
    with tempfile.TemporaryDirectory() as path:
        return subprocess.run(["/bin/bash", SETUP, *options],
                              env=dict(os.environ, PATH=path_with(path, hidden), **(env or {})),
                              capture_output=True, text=True)


# Stand-ins for Debian's tools: nothing is installed, and apt-get says what it is told to.
FAKE_DPKG_QUERY = "#!/bin/sh\nexit 1\n"
FAKE_SUDO = '#!/bin/sh\nexec "$@"\n'
FAKE_APT_GET = """#!/bin/sh
echo "apt-get $*" >>"$FAKE_CALLS"
case " $* " in
  *" -s "*) for p in one two three; do echo "Inst $p (1.0 Debian:12/stable [amd64])"; done ;;
  *" update "*) echo "Get:1 http://deb.debian.org bookworm InRelease"
                [ "$FAKE_FAIL" = update ] && { echo "E: Failed to fetch"; exit 100; } ;;
  *" install "*) echo "Unpacking one ..."; echo "Setting up one ..."
                 [ "$FAKE_FAIL" = install ] && { echo "E: Sub-process /usr/bin/dpkg returned an error code (1)"; exit 100; } ;;
esac
exit 0
"""


def run_with_fake_apt(option, fail=None):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bin")
        os.mkdir(path)
        for name, text in (("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", FAKE_APT_GET), ("sudo", FAKE_SUDO)):
            with open(os.path.join(path, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(path, name), stat.S_IRWXU)
        calls = os.path.join(tmp, "calls")
        env = dict(os.environ, PATH=path_with(path), FAKE_CALLS=calls, FAKE_FAIL=fail or "", TMPDIR=tmp)
        result = subprocess.run(["/bin/bash", SETUP, option], env=env, capture_output=True, text=True)
        with open(calls) as f:
            made = f.read()
        logs = [os.path.join(tmp, name) for name in os.listdir(tmp) if name.startswith("tarvenna-setup.")]
        log = ""
        if logs:
            with open(logs[0]) as f:
                log = f.read()
        return result, made, logs, log


class Purposes(unittest.TestCase):
    def test_eachPurposeInstallsItsShareOfTheBuildDependsAndNoMore(self):
        depends = build_depends()
        plain = {name for name, profile in depends if profile is None and name != "debhelper-compat"}
        for_tests = {name for name, profile in depends if profile == "!nocheck"}
        self.assertIn("debhelper-compat", [name for name, _ in depends])
        cases = [  # option, what it must install, what it must not
            ("--play", plain | {"build-essential"}, for_tests | {"debhelper", "xvfb", "lintian", "python3-pil"}),
            ("--package", plain | for_tests | {"build-essential", "debhelper", "dpkg-dev"}, {"xvfb", "lintian"}),
            ("--drive", {"xvfb", "xdotool", "python3", "python3-xlib"}, plain | {"build-essential", "debhelper"}),
            ("--windows", {"g++-mingw-w64-x86-64-posix", "nsis", "wine64", "dpkg-dev", "cmake", "xvfb"},
             {"debhelper", "libsdl2-dev", "lintian", "emscripten"}),
            ("--all", plain | for_tests | {"build-essential", "debhelper", "dpkg-dev", "xvfb", "lintian",
                                           "devscripts", "python3-pil"}, {"valgrind", "linux-perf"}),
        ]
        for option, wanted, unwanted in cases:
            with self.subTest(option=option):
                packages = listed(option)
                self.assertEqual(len(packages), len(set(packages)), packages)
                self.assertLessEqual(wanted, set(packages))
                self.assertFalse(unwanted & set(packages), unwanted & set(packages))

    def test_theDefaultIsEverythingButProfilingAndProfilingAddsToAnySet(self):
        self.assertEqual(listed(), listed("--all"))
        for option in ("--play", "--all"):
            with self.subTest(option=option):
                self.assertEqual(listed(option, "--profiling")[:len(listed(option))], listed(option))
                self.assertIn("valgrind", listed(option, "--profiling"))

    def test_anUnknownOptionIsAUsageError(self):
        result = subprocess.run(["/bin/bash", SETUP, "--everything"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage:", result.stderr)


class WithApt(unittest.TestCase):
    def test_installingSaysOneLineAndKeepsAptsOutputInALogItShowsOnlyOnFailure(self):
        installing = "setup: installing 3 packages for building and playing"
        cases = [  # where apt fails, the exit status, how set-up's own lines begin
            (None, 0, [installing]),
            ("update", 1, ["setup: apt-get update failed"]),
            ("install", 1, [installing, "setup: apt-get install failed"]),
        ]
        for fail, status, lines in cases:
            with self.subTest(fail=fail):
                result, calls, logs, log = run_with_fake_apt("--play", fail)
                self.assertEqual(result.returncode, status, result.stderr)
                said = (result.stdout + result.stderr).strip().splitlines()
                own = [line for line in said if not line.startswith("  ")]  # the rest is the log's end
                self.assertEqual(len(own), len(lines), said)
                for line, start in zip(own, lines):
                    self.assertTrue(line.startswith(start), said)
                self.assertNotIn("Get:1", result.stdout)
                if fail is None:
                    self.assertEqual(len(said), 1, said)
                    self.assertEqual(logs, [])  # a passing set-up leaves no log behind
                    self.assertRegex(calls, r"apt-get .*--no-install-recommends install build-essential cmake")
                    self.assertNotIn("xvfb", calls)
                else:
                    self.assertIn(logs[0], result.stderr)  # the path of the log, which holds apt's words
                    self.assertIn("Get:1", log)
                    self.assertIn("E: ", log)


class WithoutApt(unittest.TestCase):
    # The test command runs set-up first, so everything is installed here.
    def test_goesOnWhenEverythingIsThere(self):
        result = run_without()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_namesThePackagesOfMissingCommandsForItsPurposeAndFails(self):
        cases = [  # option, hidden commands, the packages named, what must not be named
            ((), ("xdotool", "rsvg-convert"), ("xdotool: the command xdotool", "librsvg2-bin: the command rsvg-convert"), "cmake"),
            (("--play",), ("cmake",), ("cmake: the command cmake",), "xdotool"),
        ]
        for options, hidden, named, unnamed in cases:
            with self.subTest(options=options, hidden=hidden):
                result = run_without(*hidden, options=options)
                self.assertNotEqual(result.returncode, 0)
                for text in named:
                    self.assertIn(text, result.stderr)
                self.assertNotIn(unnamed, result.stderr)

    def test_whatAPurposeDoesNotNeedMayBeMissing(self):
        result = run_without("xdotool", "rsvg-convert", options=("--play",))
        self.assertEqual(result.returncode, 0, result.stderr)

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
