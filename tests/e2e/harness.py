# harness.py -- runs the real game under a private Xvfb and drives it as a player would
import ctypes.util
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

DEADLINE = 20.0  # seconds any one wait may take before the test fails


class Failure(Exception):
    pass


# What the tests run, and the Debian package that has it (tools/setup.sh installs them all).
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "xwininfo": "x11-utils", "xdpyinfo": "x11-utils",
         "xlsfonts": "x11-utils", "import": "imagemagick", "ps": "procps"}
LIBRARIES = {"X11": "libx11-6", "Xfixes": "libxfixes3", "SDL2-2.0": "libsdl2-2.0-0"}
# SDL's X11 message box draws its text in a core font of this pattern; an X server without one
# cannot show a box, and the game then prints its question to standard error instead.
MESSAGE_BOX_FONT = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"
CORE_FONTS_PACKAGE = "xfonts-base"


def check_tools():
    """Fails, naming the Debian packages, when a program or library the tests use is missing."""
    missing = {}
    for tool, package in TOOLS.items():
        if shutil.which(tool) is None:
            missing.setdefault(package, []).append(tool)
    for name, package in LIBRARIES.items():
        if ctypes.util.find_library(name) is None:
            missing.setdefault(package, []).append("lib" + name)
    if missing:
        what = ", ".join(f"{package} ({', '.join(tools)})" for package, tools in sorted(missing.items()))
        raise Failure(f"the end-to-end tests need these Debian packages, which are not installed: {what}; "
                      "tools/setup.sh installs them")


def wait_for(what, probe, deadline=DEADLINE, interval=0.05):
    """Polls probe() until it returns something true; fails with `what` at the deadline."""
    end = time.monotonic() + deadline
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Display:
    """A private X server; the display number is picked by Xvfb itself."""

    def __init__(self, width=1024, height=768, depth=24):
        self.size = (width, height)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number ends with a newline; a read may return only part of it.
        written = b""
        end = time.monotonic() + DEADLINE
        while not written.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                self.process.kill()
                raise Failure("Xvfb did not start")
            written += chunk
        os.close(read_end)
        number = written.decode().strip()
        self.name = ":" + number
        # The game frees nothing at its end by design; leaks are the unit tests' business.
        self.env = dict(os.environ, DISPLAY=self.name, ASAN_OPTIONS="detect_leaks=0")
        self.env.pop("SDL_VIDEODRIVER", None)
        try:
            self.check_message_box_fonts()
        except BaseException:
            self.stop()
            raise

    def check_message_box_fonts(self):
        fonts = self.run("xlsfonts", "-fn", MESSAGE_BOX_FONT, check=False)
        if not fonts.strip():
            raise Failure(f"the X server has no core font that SDL's message boxes can use, so no box "
                          f"could be shown: install the Debian package {CORE_FONTS_PACKAGE}")

    def run(self, *command, check=True):
        # A tool that waits on the server (windowfocus --sync on a window that went away) must not
        # hang the test.
        try:
            result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(command)} did not finish")
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def windows(self):
        """The mapped top-level windows as (id, name, width, height)."""
        tree = self.run("xwininfo", "-root", "-children", check=False)
        found = []
        for match in re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)":.*?(\d+)x(\d+)\+', tree, re.M):
            window = (match.group(1), match.group(2), int(match.group(3)), int(match.group(4)))
            info = self.run("xwininfo", "-id", window[0], check=False)
            if "IsViewable" in info:
                found.append(window)
        return found

    def window_named(self, name, deadline=DEADLINE):
        def probe():
            for window in self.windows():
                if window[1] == name:
                    return window
            return None
        try:
            return wait_for(f'a window named "{name}"', probe, deadline)
        except Failure:
            raise Failure(f'timed out waiting for a window named "{name}"; there are {self.windows()}')

    def is_gone(self, window_id):
        return all(window[0] != window_id for window in self.windows())

    def no_window_named(self, name):
        return all(window[1] != name for window in self.windows())

    def key(self, window_id, *keys):
        self.run("xdotool", "windowfocus", "--sync", window_id, check=False)
        self.run("xdotool", "key", "--delay", "30", *keys)

    def key_down(self, window_id, key):
        self.run("xdotool", "windowfocus", "--sync", window_id, check=False)
        self.run("xdotool", "keydown", key)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def close_window(self, window_id):
        self.run("xdotool", "windowclose", window_id, check=False)

    def screenshot(self, window_id, path):
        self.run("import", "-window", window_id, path)
        return path

    def capture(self, window_id):
        """The window's picture as (width, height, RGB bytes, rows from the top)."""
        info = self.run("xwininfo", "-id", window_id, check=False)
        width, height = re.search(r"Width: (\d+)", info), re.search(r"Height: (\d+)", info)
        if not width or not height:
            return None  # the window has gone
        width, height = int(width.group(1)), int(height.group(1))
        try:
            result = subprocess.run(["import", "-window", window_id, "-depth", "8", "rgb:-"],
                                    env=self.env, capture_output=True, timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            return None
        if result.returncode != 0 or len(result.stdout) != width * height * 3:
            return None
        return width, height, result.stdout

    def screen_size(self):
        info = self.run("xdpyinfo", check=False)
        match = re.search(r"dimensions:\s+(\d+)x(\d+)", info)
        return (int(match.group(1)), int(match.group(2))) if match else None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Game:
    """The real binary, started from a folder that holds Data/."""

    def __init__(self, display, binary, workdir):
        self.display = display
        self.log = tempfile.TemporaryFile()
        # A process group of its own, so that a test can tell whether any process of the game
        # (a message box's helper, say) outlives it.
        self.process = subprocess.Popen([binary], cwd=workdir, env=display.env,
                                        stdout=self.log, stderr=subprocess.STDOUT, process_group=0)

    def group_alive(self):
        """The processes of the game's group, as "pid command" lines; empty when none is left."""
        result = subprocess.run(["ps", "-o", "pid=,stat=,args=", "-g", str(self.process.pid)],
                                capture_output=True, text=True)
        return [line.strip() for line in result.stdout.splitlines() if line.strip()]

    def exit_code(self, deadline=DEADLINE):
        try:
            return self.process.wait(deadline)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end")

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
