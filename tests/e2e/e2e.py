#!/usr/bin/env python3
# e2e.py -- the real program under a real X server, driven with keys as a player would
import argparse
import os
import shutil
import sys
import tempfile
import time
import traceback

from harness import Display, Failure, Game, wait_for
from pictures import MENU_BUTTON, MENU_BUTTONS, screen_match
from xlib import cursor_visible, request_close

QUESTION = "Start FullScreen?"
NOT_SUPPORTED = "Quorvik GL"
ERROR = "ERROR"
FIRST_CAPTION = "Tarvenna"
TOGGLE_CAPTION = "Quorvik & Dalmo 'Wolmer' Grastel's TGA Loading Tutorial"
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(REPO, "Data")

SCREENS = {  # what each screen shows: its picture and its buttons
    "menu": ("menu.tga", MENU_BUTTONS),
    "help": ("help.tga", MENU_BUTTON),
    "controls": ("controls.tga", MENU_BUTTON),
}
MATCH = 0.9               # share of sampled points that must agree with the expected picture
HEALTH_RED = (128, 0, 0)  # the bars' colours, (0.5, 0, 0) and (0, 0.5, 0)
PROGRESS_GREEN = (0, 128, 0)
OPEN_FAILED_WIDTH = 219   # the box that says "Could not open texture file" (its width follows its text)


class Session:
    """One X server and one run of the game in it."""

    def __init__(self, binary, workdir=REPO, screen=(1024, 768)):
        self.display = Display(*screen)
        self.game = Game(self.display, binary, workdir)

    def close(self):
        self.game.stop()
        self.display.stop()

    def answer(self, caption, key):
        box = self.display.window_named(caption)
        self.display.key(box[0], key)
        wait_for(f'the "{caption}" box to go', lambda: self.display.no_window_named(caption) or None)

    def window(self, caption, size):
        window = self.display.window_named(caption)
        if (window[2], window[3]) != size:
            raise Failure(f'"{caption}" is {window[2]} x {window[3]}, not {size[0]} x {size[1]}')
        return window

    def shows(self, window, screen):
        picture, buttons = SCREENS[screen]

        def probe():
            capture = self.display.capture(window[0])
            return capture and screen_match(capture, DATA, picture, buttons) >= MATCH
        wait_for(f"the {screen} screen", probe)

    def press_until(self, window, key, what, probe):
        """Presses a key, again now and then, until probe() holds: the first press may land while
        the window is still getting the keyboard."""
        end = time.monotonic() + 20
        while time.monotonic() < end:
            self.display.key(window[0], key)
            try:
                return wait_for(what, probe, deadline=1.0)
            except Failure:
                pass
        raise Failure("timed out waiting for " + what)

    def covers_screen_without_cursor(self, window):
        """Full screen, as far as a display without a window manager can tell: the window covers
        the whole screen and the cursor over it is hidden."""
        if (window[2], window[3]) != self.display.size:
            return False
        self.display.run("xdotool", "mousemove", "--window", window[0], "100", "100", check=False)
        return cursor_visible(self.display.name) is False

    def ends_with_zero(self):
        code = self.game.exit_code()
        if code != 0:
            raise Failure(f"exit code {code}")

    def quit_with_escape(self, window):
        self.press_until(window, "Escape", "the game to end", lambda: self.game.process.poll() is not None)
        self.ends_with_zero()


def pixel(capture, x, y):
    width, _, pixels = capture
    at = (y * width + x) * 3
    return tuple(pixels[at:at + 3])


def near(colour, want, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))


TUNNEL_ROWS = (120, 180, 240)  # window rows across the middle of the tunnel at the start
MOST_SHIFT = 200
SCROLLED = 8                   # pixels the tunnel must have moved left


def tunnel_shift(before, after):
    """How many pixels the picture moved left between two captures, by the best-matching offset."""
    width = before[0]

    def row(capture, y):
        start = y * width * 3
        line = capture[2][start:start + width * 3]
        return [line[i] + line[i + 1] + line[i + 2] for i in range(0, len(line), 3)]

    best, best_shift = None, 0
    pairs = [(row(before, y), row(after, y)) for y in TUNNEL_ROWS]
    for shift in range(MOST_SHIFT):
        cost = sum(abs(old[x + shift] - new[x]) for old, new in pairs for x in range(0, width - MOST_SHIFT, 2))
        if best is None or cost < best:
            best, best_shift = cost, shift
    return best_shift


def start_windowed(session):
    session.answer(QUESTION, "Escape")  # Escape answers No
    window = session.window(FIRST_CAPTION, (800, 600))
    session.shows(window, "menu")
    return window


# ---- the tests ----

def start(binary):
    session = Session(binary)
    try:
        window = start_windowed(session)
        session.quit_with_escape(window)
    finally:
        session.close()


def screens(binary):
    session = Session(binary)
    try:
        window = start_windowed(session)
        for key, screen in (("h", "help"), ("c", "controls"), ("m", "menu")):
            session.press_until(window, key, f"the {screen} screen",
                                lambda screen=screen: session.shows(window, screen) or True)

        def hud():
            capture = session.display.capture(window[0])
            # 16 of 480 units a bar: 20 rows of 600; sample each bar's middle row at mid-width.
            return capture and near(pixel(capture, 400, 590), HEALTH_RED) and \
                near(pixel(capture, 400, 570), PROGRESS_GREEN) and capture
        before = session.press_until(window, "p", "the HUD bars", hud)

        session.display.key_down(window[0], "d")
        time.sleep(1.0)
        session.display.key_up("d")

        def scrolled():
            capture = session.display.capture(window[0])
            return capture and tunnel_shift(before, capture) >= SCROLLED
        wait_for("the tunnel to scroll left", scrolled)
        session.quit_with_escape(window)
    finally:
        session.close()


def toggle(binary):
    """F1 from the first window: full screen is asked at 640 x 480 x 16, which this screen lacks."""
    session = Session(binary)
    try:
        window = start_windowed(session)
        session.press_until(window, "F1", "the mode question",
                            lambda: not session.display.no_window_named(NOT_SUPPORTED))
        session.answer(NOT_SUPPORTED, "Return")  # Yes: go on in a window
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        if session.covers_screen_without_cursor(toggled):
            raise Failure("the toggled window is full screen after choosing a window")
        session.quit_with_escape(toggled)
    finally:
        session.close()


def fullscreen(binary):
    """A screen of exactly 800 x 600: Yes gives a full-screen first window, F1 a 640 x 480 window."""
    session = Session(binary, screen=(800, 600))
    try:
        session.answer(QUESTION, "Return")  # Return answers Yes
        window = session.window(FIRST_CAPTION, (800, 600))
        session.shows(window, "menu")
        if not session.covers_screen_without_cursor(window):
            raise Failure("the first window is not full screen")
        session.press_until(window, "F1", "the windowed toggle",
                            lambda: not session.display.no_window_named(TOGGLE_CAPTION))
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        if session.covers_screen_without_cursor(toggled):
            raise Failure("the toggled window is still full screen")
        session.quit_with_escape(toggled)
        if session.display.screen_size() != (800, 600):
            raise Failure(f"the desktop mode is {session.display.screen_size()} afterwards")
    finally:
        session.close()


def refused_yes(binary):
    session = Session(binary)
    try:
        session.answer(QUESTION, "Return")
        session.answer(NOT_SUPPORTED, "Return")
        window = session.window(FIRST_CAPTION, (800, 600))
        session.shows(window, "menu")
        session.quit_with_escape(window)
    finally:
        session.close()


def refused_no(binary):
    session = Session(binary)
    try:
        session.answer(QUESTION, "Return")
        session.answer(NOT_SUPPORTED, "Escape")  # No: "Program Will Now Close."
        session.answer(ERROR, "Return")
        session.ends_with_zero()
        if not session.display.no_window_named(FIRST_CAPTION):
            raise Failure("a game window opened after No")
    finally:
        session.close()


def quit_with_e(binary):
    session = Session(binary)
    try:
        window = start_windowed(session)
        session.press_until(window, "e", "the game to end", lambda: session.game.process.poll() is not None)
        session.ends_with_zero()
    finally:
        session.close()


def quit_by_closing(binary):
    session = Session(binary)
    try:
        window = start_windowed(session)
        request_close(session.display.name, int(window[0], 16))
        session.ends_with_zero()
    finally:
        session.close()


def with_data(binary, spoil, check):
    """Runs the game from a copy of Data/ that spoil() has damaged; check() looks at the boxes."""
    workdir = tempfile.mkdtemp(prefix="tarvenna-e2e-")
    try:
        shutil.copytree(DATA, os.path.join(workdir, "Data"))
        spoil(os.path.join(workdir, "Data"))
        session = Session(binary, workdir)
        try:
            session.answer(QUESTION, "Escape")
            first = session.display.window_named(ERROR)
            check(first)
            session.answer(ERROR, "Return")
            second = session.display.window_named(ERROR)
            if second[2] == OPEN_FAILED_WIDTH:
                raise Failure("the second message is not \"Initialization Failed.\"")
            session.answer(ERROR, "Return")
            session.ends_with_zero()
        finally:
            session.close()
    finally:
        shutil.rmtree(workdir)


def missing_picture(binary):
    def check(box):
        if box[2] != OPEN_FAILED_WIDTH:
            raise Failure(f"the first message box is {box[2]} wide, not the open failure's {OPEN_FAILED_WIDTH}")
    with_data(binary, lambda data: os.remove(os.path.join(data, "menu.tga")), check)


def reader_message(box):
    if box[2] == OPEN_FAILED_WIDTH:
        raise Failure("the message is the open failure, not the reader's")


def truncated_picture(binary):
    def spoil(data):
        path = os.path.join(data, "background.tga")  # uncompressed: "Could not read image data"
        size = os.path.getsize(path)
        with open(path, "r+b") as file:
            file.truncate(size // 2)
    with_data(binary, spoil, reader_message)


def corrupted_run_length(binary):
    def spoil(data):
        path = os.path.join(data, "viruses.tga")  # run packets of 128 past the end: "Too many pixels read"
        size = os.path.getsize(path)
        with open(path, "r+b") as file:
            file.seek(size // 3)
            file.write(b"\xff" * (size - size // 3))
    with_data(binary, spoil, reader_message)


TESTS = {test.__name__: test for test in (
    start, screens, toggle, fullscreen, refused_yes, refused_no, quit_with_e, quit_by_closing,
    missing_picture, truncated_picture, corrupted_run_length)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    try:
        TESTS[args.test](os.path.abspath(args.binary))
    except Failure as failure:
        print(f"FAILED {args.test}: {failure}")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print(f"passed {args.test}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
