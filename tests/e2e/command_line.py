#!/usr/bin/env python3
# command_line.py -- the real program's options as a table of cases: what each prints and ends with,
# and how the first window opens without the question
import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from harness import DEADLINE, Display, Failure, Game, check_tools, wait_for
from pictures import MENU_BUTTONS, screen_match
from xlib import cursor_visible

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(REPO, "Data")
VERSION = re.search(r"project\(tarvenna VERSION (\S+)", open(os.path.join(REPO, "CMakeLists.txt")).read()).group(1)
QUESTION = "Start FullScreen?"
QUESTION_TEXT = "Would You Like To Run In Fullscreen Mode?"  # what a question printed on stderr says
FIRST_CAPTION = "Tarvenna"
FIRST_SIZE = (800, 600)
MENU_MATCH = 0.9  # share of sampled points that must agree with the menu's picture
USAGE = "Usage: tarvenna"
SETTINGS = os.path.join("tarvenna", "settings")  # under XDG_CONFIG_HOME
DAMAGED = "sound = maybe\n"

# Command lines that answer and end without a game or a display: the arguments, the exit status,
# and how stdout and stderr must begin ("" : nothing at all). Each runs beside a damaged settings
# file, which must be neither read (a line on stderr would say so) nor written. The options are
# read in order, and the first that ends the game (an answer, a fault) ends the reading.
def refused(what, argument):
    return f"tarvenna: {what} '{argument}'\n" + USAGE


ANSWERS = [
    (["--help"], 0, USAGE, ""),
    (["-h"], 0, USAGE, ""),
    (["--version"], 0, f"tarvenna {VERSION}\n", ""),
    (["-V"], 0, f"tarvenna {VERSION}\n", ""),
    (["-hV"], 0, USAGE, ""),
    (["-Vh"], 0, f"tarvenna {VERSION}\n", ""),
    (["--classic", "--windowed", "--help"], 0, USAGE, ""),
    (["--data=elsewhere", "--present-log", "presents", "-V"], 0, f"tarvenna {VERSION}\n", ""),
    (["--bogus"], 2, "", refused("unknown option", "--bogus")),
    (["--bogus=3"], 2, "", refused("unknown option", "--bogus=3")),
    (["--windowed", "--fullscreens"], 2, "", refused("unknown option", "--fullscreens")),
    (["--full"], 2, "", refused("unknown option", "--full")),  # no abbreviations
    (["-x", "-h"], 2, "", refused("unknown option", "-x")),
    (["-hx"], 0, USAGE, ""),
    (["play"], 2, "", refused("unexpected argument", "play")),
    (["-"], 2, "", refused("unexpected argument", "-")),
    (["--", "--help"], 2, "", refused("unexpected argument", "--help")),
    (["--windowed", "--", "-V"], 2, "", refused("unexpected argument", "-V")),
    (["--help=yes"], 2, "", refused("no value is taken by", "--help")),
    (["--windowed="], 2, "", refused("no value is taken by", "--windowed")),
    (["--data"], 2, "", refused("nothing after", "--data")),
    (["--present-log"], 2, "", refused("nothing after", "--present-log")),
    (["--data", ""], 2, "", refused("an empty value for", "--data")),
    (["--data="], 2, "", refused("an empty value for", "--data")),
    (["--present-log", ""], 2, "", refused("an empty value for", "--present-log")),
    (["--present-log="], 2, "", refused("an empty value for", "--present-log")),
    (["--windowed", "--data=", "--help"], 2, "", refused("an empty value for", "--data")),
]

# Command lines the game takes and plays with: it reads the settings (the damaged file's line) and
# goes on to make its window, which it cannot without a display (status 1). {folder} is a scratch
# folder. A value is the next argument whatever it begins with, as getopt_long takes it.
NO_DISPLAY = "ERROR: Failed To Register The Window Class."
TAKEN = [
    ["--"],
    ["--windowed", "--"],
    ["--windowed", "--data={folder}", "--uncapped", "--classic"],
    ["--windowed", "--data", "--help"],
    ["--fullscreen", "--present-log={folder}/presents", "--windowed"],
    ["--windowed", "--present-log", "{folder}/presents", "--"],
]

def fifo(folder, held):
    path = os.path.join(folder, "presents")
    os.mkfifo(path)
    return path


def fifo_someone_reads(folder, held):
    path = fifo(folder, held)
    held.append(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
    return path


def read_only_folder(folder, held):
    """None where the folder's mode does not bind this user (root)."""
    os.chmod(folder, 0o500)
    try:
        os.close(os.open(os.path.join(folder, "probe"), os.O_WRONLY | os.O_CREAT))
    except PermissionError:
        return os.path.join(folder, "presents")
    os.remove(os.path.join(folder, "probe"))
    return None


# Present logs the game must refuse before any window, in one line and with status 2, never
# waiting: the case's name, and how its path is made in an empty scratch folder (held gathers the
# descriptors to close after the run; None skips the case). A FIFO nobody reads used to hold up
# the end for ever.
REFUSED_LOGS = [
    ("a FIFO nobody reads", fifo),
    ("a FIFO someone reads", fifo_someone_reads),
    ("a folder that does not exist", lambda folder, held: os.path.join(folder, "missing", "presents")),
    ("a folder", lambda folder, held: folder),
    ("a file in a read-only folder", read_only_folder),
]

# How the first window opens when the command line says: the case's name, the arguments, the
# screen, whether the window is full screen; then the settings file the game finds (None: none)
# and how many lines it says about it at start.
OPENINGS = [
    ("windowed", ["--windowed"], (1024, 768), False, None, 1),
    ("fullscreen", ["--fullscreen"], FIRST_SIZE, True, "sound = off\n", 0),
    ("last_wins_window", ["--fullscreen", "--windowed"], FIRST_SIZE, False, DAMAGED, 1),
    ("last_wins_fullscreen", ["--windowed", "--fullscreen"], FIRST_SIZE, True, "# mine\n", 0),
    ("classic", ["--classic", "--windowed"], (1024, 768), False, "classic = off\n", 0),
]


def settings_folder(text):
    """A configuration folder holding a settings file with text, or none when text is None."""
    folder = tempfile.mkdtemp(prefix="tarvenna-config-")
    if text is not None:
        os.makedirs(os.path.dirname(os.path.join(folder, SETTINGS)))
        with open(os.path.join(folder, SETTINGS), "w") as file:
            file.write(text)
    return folder


def answering(binary, check):
    """Runs check(run) beside a damaged settings file and without a display, where run(args)
    starts the game, waits for its end and gives its result; every run must leave the file as it
    was."""
    folder = settings_folder(DAMAGED)
    settings = os.path.join(folder, SETTINGS)
    env = dict(os.environ, XDG_CONFIG_HOME=folder, ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)

    def run(args):
        args = [argument.format(folder=folder) for argument in args]
        command = "tarvenna " + " ".join(args)
        try:
            result = subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure(f"{command} did not end")
        with open(settings) as file:
            if file.read() != DAMAGED:
                raise Failure(f"{command} wrote the settings file")
        return command, result
    try:
        check(run)
    finally:
        shutil.rmtree(folder)


def answers(binary):
    def check(run):
        for args, status, out, err in ANSWERS:
            command, result = run(args)
            for stream, said, want in (("stdout", result.stdout, out), ("stderr", result.stderr, err)):
                if not said.startswith(want) or bool(said) != bool(want):
                    raise Failure(f"{command}: {stream} is {said[:120]!r}, not {want[:120]!r}...")
            if result.returncode != status:
                raise Failure(f"{command}: exit {result.returncode}, not {status}")
        for args in TAKEN:
            command, result = run(args)
            if result.returncode != 1 or result.stdout or NO_DISPLAY not in result.stderr or USAGE in result.stderr:
                raise Failure(f"{command}: exit {result.returncode}, stdout {result.stdout[:120]!r}, stderr "
                              f"{result.stderr[:400]!r}; not taken and played until the window could not be made")
    answering(binary, check)


def present_log_refused(binary):
    """One line naming the log, status 2 and nothing touched, before the settings are read (the
    damaged file would add a line) or any window is made."""
    def check(run):
        for name, make in REFUSED_LOGS:
            scratch = tempfile.mkdtemp(prefix="tarvenna-log-")
            held = []
            try:
                path = make(scratch, held)
                if path is None:
                    print(f"skipped {name}: this user may write there all the same")
                    continue
                before = sorted(os.listdir(scratch))
                for args in (["--present-log", path], [f"--present-log={path}"]):
                    command, result = run(args)
                    said = result.stderr.splitlines()
                    if result.returncode != 2 or result.stdout or len(said) != 1 or \
                            not said[0].startswith("tarvenna: ") or path not in said[0]:
                        raise Failure(f"{command} ({name}): exit {result.returncode}, stdout {result.stdout[:120]!r}, "
                                      f"stderr {result.stderr[:240]!r}; not 2 and one line about {path}")
                    if sorted(os.listdir(scratch)) != before:
                        raise Failure(f"{command} ({name}) left {sorted(os.listdir(scratch))} in its folder, "
                                      f"not {before}")
            finally:
                for descriptor in held:
                    os.close(descriptor)
                os.chmod(scratch, 0o700)
                shutil.rmtree(scratch)
    answering(binary, check)


def no_room_to_write():
    """In the child before it starts: a write that would grow a file fails (EFBIG), as on a full
    disk, rather than raising the signal that would end the process."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))


def present_log_full_disk(binary):
    """A log the disk will not take is told of in one line at the end, and the game ends as it
    would have. Its output goes to a pipe, which a file size limit leaves alone."""
    folder = settings_folder("sound = off\n")
    log = os.path.join(folder, "presents")
    display = Display()
    # Nothing else that keeps files: Mesa's shader cache, and the sound server's shared memory.
    env = dict(display.env, XDG_CONFIG_HOME=folder, MESA_SHADER_CACHE_DISABLE="true", SDL_AUDIODRIVER="dummy")
    process = None
    output = None  # read once the game has ended, or been ended
    try:
        process = subprocess.Popen([binary, "--windowed", "--present-log", log], cwd=REPO, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   preexec_fn=no_room_to_write)
        window = display.window_named(FIRST_CAPTION)

        def menu_shown():  # and so presented: there is at least one time to write
            capture = display.capture(window[0])
            return capture and screen_match(capture, DATA, "menu.tga", MENU_BUTTONS) >= MENU_MATCH
        wait_for("the menu", menu_shown)
        display.key_down(window[0], "Escape")
        try:
            output, _ = process.communicate(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end")
        finally:
            display.key_up("Escape")
        if process.returncode != 0:
            raise Failure(f"exit code {process.returncode}, not 0")
        about = [line for line in output.splitlines() if log in line]
        if len(about) != 1 or not about[0].startswith("tarvenna: "):
            raise Failure(f"said {about} of the log it could not write, not one line")
    except Failure:
        if process and output is None:
            process.kill()
            output, _ = process.communicate()
        print(f"--- the game printed:\n{(output or '').strip()}")
        raise
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        display.stop()
        shutil.rmtree(folder)


def opening(binary, args, screen, full_screen, settings_text, settings_lines):
    folder = settings_folder(settings_text)
    display = Display(*screen)
    game = None
    try:
        game = Game(display, binary, REPO, args, {"XDG_CONFIG_HOME": folder})
        asked = []

        def first_window():  # the game's, or the question's, which must not come
            for window in display.windows():
                if window[1] == QUESTION:
                    asked.append(window)
                if window[1] == FIRST_CAPTION:
                    return window
            return None
        window = wait_for(f'the "{FIRST_CAPTION}" window without the question', first_window)
        if asked or QUESTION_TEXT in game.output():
            raise Failure("the start question was asked")
        if (window[2], window[3]) != FIRST_SIZE:
            raise Failure(f"the first window is {window[2]} x {window[3]}, not {FIRST_SIZE[0]} x {FIRST_SIZE[1]}")

        def menu_shown():
            capture = display.capture(window[0])
            return capture and screen_match(capture, DATA, "menu.tga", MENU_BUTTONS) >= MENU_MATCH
        wait_for("the menu", menu_shown)
        # Full screen, as far as a display without a window manager can tell: the window covers
        # the screen and hides the cursor over it.
        display.run("xdotool", "mousemove", "--window", window[0], "100", "100", check=False)
        shown = (window[2], window[3]) == display.size and cursor_visible(display.name) is False
        if shown != full_screen:
            raise Failure(f"the first window is {'' if shown else 'not '}full screen")

        display.key_down(window[0], "Escape")
        try:
            wait_for("the game to end", lambda: game.process.poll() is not None)
        finally:
            display.key_up("Escape")
        if game.exit_code() != 0:
            raise Failure(f"exit code {game.exit_code()}, not 0")
        said = [line for line in game.output().splitlines() if line.startswith("tarvenna: ")]
        about = [line for line in said if os.path.join(folder, SETTINGS) in line and "default" in line]
        if len(said) != settings_lines or len(about) != settings_lines:
            raise Failure(f"said {said} at start, not {settings_lines} line(s) about the settings' defaults")
    except Failure:
        if game:
            print(f"--- the game printed:\n{game.output().strip()}")
        raise
    finally:
        if game:
            game.stop()
        display.stop()
        shutil.rmtree(folder)


TESTS = {"answers": answers, "present_log_refused": present_log_refused, "present_log_full_disk": present_log_full_disk}
TESTS.update({name: lambda binary, case=case: opening(binary, *case) for name, *case in OPENINGS})


def main():
    if sys.argv[1:] == ["--list"]:  # what the build registers with ctest, one per line
        print("\n".join(TESTS))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    started = time.monotonic()
    try:
        check_tools()
        TESTS[args.test](os.path.abspath(args.binary))
    except Failure as failure:
        print(f"FAILED {args.test}: {failure}")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print(f"passed {args.test} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
