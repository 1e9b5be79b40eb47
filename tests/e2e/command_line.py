#!/usr/bin/env python3
# command_line.py -- the real program's options as a table of cases: what each prints and ends with,
# and how the first window opens without the question
import argparse
import os
import re
import shutil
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

# Options that answer and end without a game or a display: the arguments, the exit status, and how
# stdout and stderr must begin ("" : nothing at all). Each runs beside a damaged settings file,
# which must be neither read (a line on stderr would say so) nor written.
ANSWERS = [
    (["--help"], 0, USAGE, ""),
    (["--version"], 0, f"tarvenna {VERSION}\n", ""),
    (["--classic", "--windowed", "--help"], 0, USAGE, ""),
    (["--bogus"], 2, "", "tarvenna: unknown option '--bogus'\n" + USAGE),
    (["--windowed", "--fullscreens"], 2, "", "tarvenna: unknown option '--fullscreens'\n" + USAGE),
    (["--data"], 2, "", "tarvenna: nothing after '--data'\n" + USAGE),
    (["--present-log"], 2, "", "tarvenna: nothing after '--present-log'\n" + USAGE),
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


def answers(binary):
    folder = settings_folder(DAMAGED)
    settings = os.path.join(folder, SETTINGS)
    env = dict(os.environ, XDG_CONFIG_HOME=folder, ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        for args, status, out, err in ANSWERS:
            command = "tarvenna " + " ".join(args)
            try:
                result = subprocess.run([binary, *args], env=env, capture_output=True, text=True, timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                raise Failure(f"{command} did not end")
            for stream, said, want in (("stdout", result.stdout, out), ("stderr", result.stderr, err)):
                if not said.startswith(want) or bool(said) != bool(want):
                    raise Failure(f"{command}: {stream} is {said[:120]!r}, not {want[:120]!r}...")
            if result.returncode != status:
                raise Failure(f"{command}: exit {result.returncode}, not {status}")
            with open(settings) as file:
                if file.read() != DAMAGED:
                    raise Failure(f"{command} wrote the settings file")
    finally:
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


TESTS = {"answers": answers}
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
