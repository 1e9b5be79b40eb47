# harness.py -- runs the real game under a private Xvfb and drives it as a player would
import ctypes.util
import importlib
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEADLINE = 20.0  # seconds any one wait may take before the test fails
STACKS_DEADLINE = 30.0  # seconds gdb may take to attach to a stalled game and walk its stacks; 0.5 s when idle
TOP_FRAMES = 6  # innermost frames a failure shows of each thread, before the first in our code


class Failure(Exception):
    pass


# What the tests run, and the Debian package that has it (tools/setup.sh installs them all).
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "xwininfo": "x11-utils", "xdpyinfo": "x11-utils",
         "xlsfonts": "x11-utils", "xprop": "x11-utils", "import": "imagemagick", "ps": "procps"}
LIBRARIES = {"X11": "libx11-6", "SDL2-2.0": "libsdl2-2.0-0"}  # what SDL's X11 video loads
MODULES = {"Xlib": "python3-xlib"}  # Python modules, imported only when a test uses them
# SDL's X11 message box draws its text in a core font of this pattern; an X server without one
# cannot show a box, and the game then prints its question to standard error instead.
MESSAGE_BOX_FONT = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"
CORE_FONTS_PACKAGE = "xfonts-base"


# The game as players run it, which the probes time: a Release build, which starts faster than the
# sanitizer build and so meets the races that one is too slow to.
RELEASE_BUILD = ["cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF",
                 "cmake --build build-release -j8 --target tarvenna"]


def ready_to_probe(binary, repository):
    """Builds the Release game if binary is missing, then checks the tools; False after saying what is missing."""
    if not os.path.exists(binary):
        print(f"{binary} is missing; building it", flush=True)
        for command in RELEASE_BUILD:
            subprocess.run(command, shell=True, cwd=repository, check=True, stdout=subprocess.DEVNULL)
    try:
        check_tools()
    except Failure as failure:
        print(failure)
        return False
    return True


def check_tools():
    """Fails, naming the Debian packages, when a program, library or Python module the tests use
    is missing."""
    missing = {}
    for tool, package in TOOLS.items():
        if shutil.which(tool) is None:
            missing.setdefault(package, []).append(tool)
    for name, package in LIBRARIES.items():
        if ctypes.util.find_library(name) is None:
            missing.setdefault(package, []).append("lib" + name)
    for name, package in MODULES.items():
        try:
            importlib.import_module(name)
        except ImportError:
            missing.setdefault(package, []).append(f"the Python module {name}")
    if missing:
        what = ", ".join(f"{package} ({', '.join(tools)})" for package, tools in sorted(missing.items()))
        install = "the Debian package" + ("s " if len(missing) > 1 else " ") + " ".join(sorted(missing))
        raise Failure(f"the end-to-end tests need these Debian packages, which are not installed: {what}; "
                      f"install {install} (tools/setup.sh installs them all)")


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


# ---- where a running game is, for a failure that would otherwise be a bare timeout ----

def read_stat(path):
    """A /proc stat file as (name, the fields after it); None once the process or thread has gone.
    The name is in parentheses and may hold spaces; the fields after it are plain."""
    try:
        with open(path) as file:
            stat = file.read()
    except OSError:
        return None
    return stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()


def cpu_of(fields):
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime and stime


def cpu_seconds(pid):
    """The CPU time a process has used so far, all its threads together; None once it has gone."""
    stat = read_stat(f"/proc/{pid}/stat")
    return cpu_of(stat[1]) if stat else None


def thread_states(pid):
    """Each thread of a live process as (tid, name, state letter, CPU seconds, wchan), from /proc."""
    try:
        tids = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except OSError:
        return []
    threads = []
    for tid in tids:
        stat = read_stat(f"/proc/{pid}/task/{tid}/stat")
        try:
            with open(f"/proc/{pid}/task/{tid}/wchan") as file:
                wchan = file.read().strip()
        except OSError:
            stat = None
        if stat:  # else the thread ended meanwhile
            name, fields = stat
            threads.append((int(tid), name, fields[0], cpu_of(fields), "" if wchan == "0" else wchan))
    return threads


def gdb_backtraces(pid):
    """gdb's backtraces of every thread of a live process, as it prints them; None without gdb."""
    if shutil.which("gdb") is None:
        return None
    try:
        result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                                capture_output=True, text=True, timeout=STACKS_DEADLINE)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout if "Thread " in result.stdout else None


_THREAD = re.compile(r"^Thread \d+ \(.*?LWP (\d+)\)")
_FRAME = re.compile(r"^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+) \(.*?\)(?: at (\S+)| from (\S+))?$")


def parse_backtraces(text):
    """{tid: [(function, where), ...]} from gdb's output, the innermost frame first; where is the
    source file and line, or the library a frame without source is in."""
    stacks, frames = {}, None
    for line in text.splitlines():
        thread = _THREAD.match(line)
        if thread:
            frames = stacks.setdefault(int(thread.group(1)), [])
            continue
        frame = _FRAME.match(line) if frames is not None else None
        if frame:
            where = frame.group(2) or os.path.basename(frame.group(3) or "")
            frames.append((frame.group(1), where))
    return stacks


def in_our_code(frame):
    return frame[1].startswith(REPOSITORY + os.sep)


def top_frames(frames):
    """The frames that say where a thread is: its innermost few and the first in our code, a run
    of frames without names in one library shown once, the C library's inner workings left out."""
    collapsed = frames[:1]
    for function, where in frames[1:]:
        if function == "??" and collapsed[-1] == (function, where):
            continue
        if re.search(r":\d+$", where) and not os.path.isabs(where):
            continue  # a source line of the C library or the sanitizer's wrappers, built with relative paths
        collapsed.append((function, where))
    ours = next((i for i, frame in enumerate(collapsed) if in_our_code(frame)), None)
    shown = collapsed[:TOP_FRAMES]
    if ours is not None and ours >= TOP_FRAMES:
        shown += [("...", "")] + collapsed[ours:ours + 1]
    elif ours is not None:
        shown = collapsed[:ours + 1]

    def named(frame):
        function, where = frame
        if where.startswith(REPOSITORY + os.sep):
            where = os.path.relpath(where, REPOSITORY)
        return f"{function} ({where})" if where else function
    return " <- ".join(map(named, shown))


def where_is(pid, backtraces=None):
    """Where a running process is, for a failure message: its threads, alike ones together, each
    with its state, CPU time and top stack frames (gdb's, when gdb is there; else its wchan)."""
    threads = thread_states(pid)  # before gdb, which stops every thread while it looks
    if not threads:
        return "no threads to be seen"
    if backtraces is None:
        backtraces = gdb_backtraces(pid)
    stacks = parse_backtraces(backtraces) if backtraces else {}
    groups = {}
    for tid, name, state, cpu, wchan in threads:
        frames = top_frames(stacks[tid]) if stacks.get(tid) else f"wchan {wchan or '?'}"
        key = (name if tid == pid else re.sub(r"\d+", "N", name), state, frames)
        count, seconds = groups.get(key, (0, 0.0))
        groups[key] = (count + 1, seconds + cpu)
    lines = []
    for (name, state, frames), (count, seconds) in groups.items():
        who = f"{count} x {name}" if count > 1 else name
        lines.append(f"{who} [{state}, {seconds:.1f} s CPU]: {frames}")
    how = "" if stacks else " (no stacks: gdb is missing or could not attach)"
    count = f"{len(threads)} thread" + ("s" if len(threads) > 1 else "")
    return f"{count}{how}:\n  " + "\n  ".join(lines)


class Display:
    """A private X server; the display number is picked by Xvfb itself. With resets=True it resets
    whenever its last client leaves, as an X server does unless told otherwise."""

    def __init__(self, width=1024, height=768, depth=24, resets=False):
        self.size = (width, height)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp"] + ([] if resets else ["-noreset"]),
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
        self.game = None  # the game running on this display, set by Game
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
        """Waits for the window; a failure says which windows there are and, when a game runs on
        this display, whether it has ended or where it is, so that a stalled start is told from
        one that failed."""
        def probe():
            for window in self.windows():
                if window[1] == name:
                    return window
            return None
        game = self.game
        cpu_before = cpu_seconds(game.process.pid) if game else None
        try:
            return wait_for(f'a window named "{name}"', probe, deadline)
        except Failure:
            seen = ", ".join(f'"{title}" {width} x {height}' for _, title, width, height in self.windows())
            message = f'timed out waiting for a window named "{name}"; windows: {seen or "none"}'
            if game:
                message += "; " + game.state(cpu_before, deadline)
            raise Failure(message)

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

    def __init__(self, display, binary, workdir, args=(), env=None):
        self.display = display
        self.log = tempfile.TemporaryFile()
        # A settings folder of its own, so that no test reads or writes the settings of whoever runs
        # it; a test that names one in env keeps it.
        env = dict(env or {})
        self.config = None
        if "XDG_CONFIG_HOME" not in env:
            self.config = env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="tarvenna-config-")
        # A process group of its own, so that a test can tell whether any process of the game
        # (a message box's helper, say) outlives it.
        self.process = subprocess.Popen([binary, *args], cwd=workdir, env=dict(display.env, **env),
                                        stdout=self.log, stderr=subprocess.STDOUT, process_group=0)
        display.game = self

    def state(self, cpu_before=None, waited=None):
        """Whether the game has ended, or where it is: for a failure message."""
        code = self.process.poll()
        if code is not None:
            return f"the game has ended with exit code {code}"
        used = cpu_seconds(self.process.pid)
        spent = "" if cpu_before is None or used is None else \
            f", having used {used - cpu_before:.1f} s of CPU in the {waited:g} s wait"
        return f"the game is still running{spent}; {where_is(self.process.pid)}"

    def group_alive(self):
        """The processes of the game's group, as "pid command" lines; empty when none is left."""
        result = subprocess.run(["ps", "-e", "-o", "pgid=,pid=,stat=,args="], capture_output=True, text=True)
        group = str(self.process.pid)
        return [line.split(None, 1)[1] for line in result.stdout.splitlines() if line.split()[:1] == [group]]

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
        if self.config:
            shutil.rmtree(self.config, ignore_errors=True)
