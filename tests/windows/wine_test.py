#!/usr/bin/env python3
# wine_test.py -- the Windows build under Wine in a private X server, played as a player plays it
#
# Each case makes a Wine prefix of its own (Mono's and Gecko's offers off, no menu entries written
# to the host, no sound driver) and a private Xvfb, and ends both. The game is the folder that
# tools/make-windows.sh packs into the zip, started from a folder without Data/; the installer is
# the one it makes.
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Display, Failure, Game, wait_for  # noqa: E402
from e2e import FIRST_CAPTION, QUESTION, Session, show_game_output, tunnel_shift  # noqa: E402

# Wine's first start of a prefix writes its registry and C: drive; far longer than it takes on
# an idle machine (5 s), so that only a hang fails it.
PREFIX_DEADLINE = 240.0
# Any one wait for the game under Wine: its start, a screen, its end.
WAIT_DEADLINE = 120.0
# The presents' median interval must be at least this: a 60 Hz display's is 16.7 ms, and a game
# that does not wait presents every 2-4 ms. A slow machine only makes the intervals longer.
LEAST_MEDIAN_PRESENT_MS = 15.0
LEAST_PRESENTS = 30  # enough presents for a median to mean something
STEERING_SECONDS = 1.0  # how long D is held
SCROLLED = 8  # pixels the tunnel must have moved left
WINE_OFF = "mscoree,mshtml,winemenubuilder.exe=;winealsa.drv,winepulse.drv="
UNITS_DEADLINE = 600.0  # the unit tests take 2 s under Wine on an idle machine
# What the cases run, and the Debian package that has it (tools/setup.sh --windows installs them).
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "xwininfo": "x11-utils", "xlsfonts": "x11-utils",
         "import": "imagemagick"}


def check_tools():
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        raise Failure("the Wine tests need these Debian packages, which are not installed: " + ", ".join(missing) +
                      " (tools/setup.sh --windows installs them)")


def wine_loader():
    for path in (shutil.which("wine64"), "/usr/lib/wine/wine64"):
        if path and os.access(path, os.X_OK):
            return path
    raise Failure("Wine's 64-bit loader is missing: install the Debian package wine64 (tools/setup.sh --windows)")


def wineserver():
    for path in (shutil.which("wineserver"), "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
        if path and os.access(path, os.X_OK):
            return path
    raise Failure("Wine's server is missing: install the Debian package wine64")


class Prefix:
    """A Wine prefix and a home folder of its own, made at once, ended with its server."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tarvenna-wine-")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.folder, "prefix"), HOME=self.folder,
                        WINEDEBUG="-all", WINEDLLOVERRIDES=WINE_OFF, WINEARCH="win64",
                        # Mesa's llvmpipe draws on the calling thread: no rasteriser thread per
                        # core to compete for the cores or to be torn down at the process's end.
                        LP_NUM_THREADS="0",
                        # Wine's server keeps its socket in a folder of its own under TMPDIR: here,
                        # so that it goes with the prefix.
                        TMPDIR=self.folder)
        for name in ("DISPLAY", "SDL_VIDEODRIVER", "XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            self.env.pop(name, None)
        try:
            subprocess.run([wine_loader(), "wineboot", "--init"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=PREFIX_DEADLINE, check=True)
            subprocess.run([wineserver(), "-w"], env=self.env, timeout=PREFIX_DEADLINE, check=True)
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError) as fault:
            self.stop()
            raise Failure(f"Wine could not make its prefix: {fault}")
        user = os.environ.get("USER") or os.environ.get("LOGNAME") or "root"
        users = os.path.join(self.env["WINEPREFIX"], "drive_c", "users")
        found = [name for name in os.listdir(users) if name not in ("Public",)]
        self.user = os.path.join(users, user if user in found else found[0])

    def path(self, *parts):
        return os.path.join(self.user, *parts)

    def stop(self):
        # The server is found by the prefix folder's inode: it must be gone before the folder is,
        # or a prefix made next in a folder of the same inode would reach the dying server.
        try:
            for ending in ("-k", "-w"):
                subprocess.run([wineserver(), ending], env=self.env, timeout=WAIT_DEADLINE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (subprocess.TimeoutExpired, Failure):
            pass
        shutil.rmtree(self.folder, ignore_errors=True)


class WineGame(Game):
    """A Windows program under Wine on a private display, with what Session asks of a game.

    Its status is the one Windows recorded, read by a Windows parent (start /wait), as a player's
    shell would read it: Wine's server kills a process whose host side still tears down (Mesa, the
    X connection) a second after it ended, and on a loaded machine the host then sees -9."""

    def __init__(self, display, prefix, command, workdir):
        self.log = tempfile.TemporaryFile()
        env = dict(prefix.env, DISPLAY=display.name)
        self.process = subprocess.Popen([wine_loader(), "start", "/wait", "/unix", *command], cwd=workdir, env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.config = None  # the settings live in the prefix
        display.game = self

    def state(self, *_):
        code = self.process.poll()
        return "the game is still running" if code is None else f"the game has ended with exit code {code}"

    def exit_code(self, deadline=WAIT_DEADLINE):  # Wine's own start takes longer than the game's
        return super().exit_code(deadline)


class WineSession(Session):
    def __init__(self, prefix, command, workdir):
        self.display = Display()
        self.pictures = {}
        self.game = WineGame(self.display, prefix, command, workdir)
        Session.opened.append(self)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_windowed(session):
    session.answer(QUESTION, "Escape")  # No
    window = session.window(FIRST_CAPTION, (800, 600))
    session.shows(window, "menu")
    return window


def setting(prefix, key):
    path = prefix.path("AppData", "Roaming", "Tarvenna", "settings")
    if not os.path.exists(path):
        return None
    for line in open(path, encoding="utf-8"):
        name, _, value = line.partition("=")
        if name.strip() == key:
            return value.strip()
    return None


# ---- the cases ----

def play(folder, _setup, _units):
    """The folder of the zip, started from elsewhere: the menu, Help, Controls, play, a held D,
    N kept for the next start, paced presents, Escape ending with 0."""
    exe = os.path.join(folder, "tarvenna.exe")
    prefix = Prefix()
    elsewhere = tempfile.mkdtemp(prefix="tarvenna-elsewhere-")
    log = os.path.join(elsewhere, "presents.txt")
    try:
        with WineSession(prefix, [exe, "--present-log", windows_path(log)], elsewhere) as session:
            window = start_windowed(session)
            for key, screen in (("h", "help"), ("c", "controls"), ("m", "menu")):
                session.press_until(window, key, f"the {screen} screen",
                                    lambda screen=screen: session.showing(window, screen))
            session.press_until(window, "n", "the sound switched off in the settings",
                                lambda: setting(prefix, "sound") == "off")
            before = session.press_until(window, "p", "play to start",
                                         lambda: not session.showing(window, "menu") and
                                         session.display.capture(window[0]))
            session.display.key_down(window[0], "d")
            time.sleep(STEERING_SECONDS)
            session.display.key_up("d")
            wait_for("the tunnel to scroll left", lambda: (lambda capture: capture and
                     tunnel_shift(before, capture) >= SCROLLED)(session.display.capture(window[0])),
                     deadline=WAIT_DEADLINE)
            session.quit_with_escape(window)
        times = [int(line) for line in open(log)]
        if len(times) < LEAST_PRESENTS:
            raise Failure(f"only {len(times)} presents were logged")
        median = statistics.median(b - a for a, b in zip(times, times[1:])) / 1e6
        if median < LEAST_MEDIAN_PRESENT_MS:
            raise Failure(f"the presents came every {median:.1f} ms (median), faster than the display's rate")
        print(f"{len(times)} presents, a median interval of {median:.1f} ms")

        # The second start finds the sound off: N now switches it on again.
        with WineSession(prefix, [exe, "--windowed"], elsewhere) as session:
            window = session.window(FIRST_CAPTION, (800, 600))
            session.shows(window, "menu")
            session.press_until(window, "n", "the sound switched on again in the settings",
                                lambda: setting(prefix, "sound") == "on")
            session.quit_with_escape(window)
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)
        prefix.stop()


def installer(_folder, setup, _units):
    """The installer, silent: the game in the player's own programs folder, its Start-menu entry
    starts it, and the uninstaller leaves nothing of it behind."""
    prefix = Prefix()
    try:
        installed = prefix.path("AppData", "Local", "Programs", "Tarvenna")
        shortcut = prefix.path("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Tarvenna.lnk")
        run = subprocess.run([wine_loader(), setup, "/S"], env=prefix.env, capture_output=True, timeout=WAIT_DEADLINE)
        if run.returncode != 0:
            raise Failure(f"the installer ended with {run.returncode}")
        for path in (os.path.join(installed, "tarvenna.exe"), os.path.join(installed, "Data"), shortcut):
            if not os.path.exists(path):
                raise Failure(f"the installer left no {os.path.relpath(path, prefix.user)}")
        with WineSession(prefix, [shortcut], prefix.folder) as session:
            window = start_windowed(session)
            session.quit_with_escape(window)
        run = subprocess.run([wine_loader(), os.path.join(installed, "uninstall.exe"), "/S"], env=prefix.env,
                             capture_output=True, timeout=WAIT_DEADLINE)
        # The uninstaller goes on from a copy of itself, so that it can remove its own file.
        try:
            wait_for("the uninstaller to remove the game", lambda: not os.path.exists(installed) or None,
                     deadline=WAIT_DEADLINE)
        except Failure:
            left = sorted(os.path.relpath(os.path.join(top, name), installed)
                          for top, folders, files in os.walk(installed) for name in folders + files)
            raise Failure(f"the uninstaller (status {run.returncode}) left {', '.join(left) or 'the empty folder'}")
        subprocess.run([wineserver(), "-w"], env=prefix.env, timeout=WAIT_DEADLINE)
        if os.path.exists(shortcut):
            raise Failure("the Start-menu entry is left after uninstalling")
        registry = open(os.path.join(prefix.env["WINEPREFIX"], "user.reg"), encoding="utf-8", errors="replace").read()
        if "Tarvenna" in registry:
            raise Failure("the registry still names Tarvenna after uninstalling")
    finally:
        prefix.stop()


def units(folder, _setup, tests):
    """The unit tests built for Windows, on a display of their own for the fake platform's window."""
    prefix = Prefix()
    display = Display()
    run_in = tempfile.mkdtemp(prefix="tarvenna-units-")
    try:
        # Beside the SDL the game ships, run from the repository, where the tests find Data/.
        shutil.copy(os.path.join(folder, "SDL2.dll"), run_in)
        shutil.copy(tests, run_in)
        exe = os.path.join(run_in, os.path.basename(tests))
        env = dict(prefix.env, DISPLAY=display.name)
        try:
            # Through cmd, which hands on the status Windows recorded (see WineGame) and the output.
            run = subprocess.run([wine_loader(), "cmd", "/c", windows_path(exe)], cwd=os.path.join(os.path.dirname(__file__), "..", ".."), env=env,
                                 capture_output=True, text=True, errors="replace", timeout=UNITS_DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure(f"the unit tests did not end within {UNITS_DEADLINE:g} s")
        summary = [line for line in run.stdout.splitlines() if line.startswith("[  PASSED  ]") or "FAILED" in line]
        if run.returncode != 0:
            raise Failure(f"the unit tests ended with {run.returncode}:\n" + run.stdout[-4000:] + run.stderr[-2000:])
        print("\n".join(summary))
    finally:
        display.stop()
        shutil.rmtree(run_in, ignore_errors=True)
        prefix.stop()


CASES = {"play": play, "installer": installer, "units": units}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--folder", required=True, help="the game's folder, as the zip holds it")
    parser.add_argument("--setup", required=True, help="the installer")
    parser.add_argument("--units", required=True, help="the unit tests built for Windows")
    args = parser.parse_args()
    try:
        check_tools()
        wine_loader()
        for path in (args.folder, args.setup, args.units):
            if not os.path.exists(path):
                raise Failure(f"{path} is missing: tools/make-windows.sh --tests builds it")
        CASES[args.case](*(os.path.abspath(path) for path in (args.folder, args.setup, args.units)))
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        show_game_output()
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
