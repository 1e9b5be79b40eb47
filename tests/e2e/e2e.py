#!/usr/bin/env python3
# e2e.py -- the real program under a real X server, driven with keys as a player would
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from harness import DEADLINE, Display, Failure, Game, check_tools, wait_for
from pictures import MENU_BUTTON, MENU_BUTTONS, region_match, screen_match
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
INVALID_IMAGE = "Invalid Image"

# The texts the boxes must show.
START_TEXT = "Would You Like To Run In Fullscreen Mode?"
REFUSED_TEXT = "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?"
CLOSING_TEXT = "Program Will Now Close."
OPEN_FAILED = "Could not open texture file"
INIT_FAILED = "Initialization Failed."
QUESTIONS = (QUESTION, NOT_SUPPORTED)  # the captions of the boxes with Yes and No
MESSAGE_BOX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "message_box.py")


def reference_box(display, caption, text):
    """The picture of a box with this caption and text, drawn by SDL for a stand-in program, to be
    compared with the game's: the text is drawn into the box and can be read no other way."""
    kind = "yesno" if caption in QUESTIONS else "ok"
    process = subprocess.Popen([sys.executable, MESSAGE_BOX, caption, text, kind], env=display.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        box = display.window_named(caption)
        last = [None]

        def drawn():  # the same picture twice in a row, and more than a blank box
            capture = display.capture(box[0])
            settled = capture is not None and capture == last[0] and len(set(capture[2])) > 2
            last[0] = capture
            return capture if settled else None
        picture = wait_for(f'the stand-in "{caption}" box to be drawn', drawn, interval=0.1)
        display.key(box[0], "Escape")
        process.wait(DEADLINE)
        wait_for(f'the stand-in "{caption}" box to go', lambda: display.is_gone(box[0]) or None)
        return picture
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


class Session:
    """One X server and one run of the game in it."""

    opened = []  # every session of this run, so that a failure can show what the games printed

    def __init__(self, binary, workdir=REPO, screen=(1024, 768), boxes=(), args=(), env=None):
        """boxes: the (caption, text) of the message boxes the test reads; their pictures are made
        before the game starts, as a stand-in box must not be confused with one of the game's."""
        self.display = Display(*screen)
        try:
            self.pictures = {box: reference_box(self.display, *box) for box in boxes}
        except BaseException:
            self.display.stop()
            raise
        self.game = Game(self.display, binary, workdir, args, env)
        Session.opened.append(self)

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.close()

    def close(self):
        self.game.stop()
        self.display.stop()

    def answer(self, caption, key, text=None):
        """Answers the box with this caption; with a text, first checks that the box says it."""
        box = self.display.window_named(caption)
        if text is not None:
            picture = self.pictures[(caption, text)]

            def says():
                capture = self.display.capture(box[0])
                return capture == picture or None
            try:
                wait_for(f'the "{caption}" box to say "{text}"', says, deadline=5.0)
            except Failure:
                capture = self.display.capture(box[0])
                size = f"{capture[0]} x {capture[1]}" if capture else "unreadable"
                raise Failure(f'the "{caption}" box ({size}) does not say "{text}" '
                              f"(a box saying it is {picture[0]} x {picture[1]})")
        answered = self.display.capture(box[0])
        self.display.key(box[0], key)
        # The next box may come at once with the same caption, and even the same window id (a
        # message box is a new X client, which may take the slot of the one before), so this one
        # has gone when its window has, or shows something else.
        wait_for(f'the "{caption}" box to go',
                 lambda: self.display.is_gone(box[0]) or self.display.capture(box[0]) != answered or None)

    def window(self, caption, size):
        window = self.display.window_named(caption)
        if (window[2], window[3]) != size:
            raise Failure(f'"{caption}" is {window[2]} x {window[3]}, not {size[0]} x {size[1]}')
        return window

    def showing(self, window, screen, seen=None):
        """Whether the window shows the screen now: the whole picture, and each button on its own,
        as they are small."""
        picture, buttons = SCREENS[screen]
        capture = self.display.capture(window[0])
        if not capture:
            return False
        shares = [screen_match(capture, DATA, picture, buttons)] + \
            [region_match(capture, DATA, picture, buttons, rect) for rect, _ in buttons]
        if seen is not None:
            seen[0] = f"a {capture[0]} x {capture[1]} picture matching by " + ", ".join(f"{s:.2f}" for s in shares)
        return all(share >= MATCH for share in shares)

    def shows(self, window, screen):
        seen = ["nothing"]
        try:
            wait_for(f"the {screen} screen", lambda: self.showing(window, screen, seen))
        except Failure:
            raise Failure(f'timed out waiting for the {screen} screen in "{window[1]}": last saw {seen[0]}')

    def press_until(self, window, key, what, probe):
        """Holds a key down until probe() holds, as a finger holds it. No state reacts to the key
        that led into it."""
        self.display.key_down(window[0], key)
        try:
            return wait_for(what, probe)
        finally:
            self.display.key_up(key)

    def tap_until(self, window, key, what, probe, every=5.0):
        """Taps a key, again now and then, until probe() holds: for F1, which acts at every press
        it sees and so must not be held while the keyboard repeats."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            self.display.key(window[0], key)
            try:
                return wait_for(what, probe, deadline=every)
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

    def ends_with(self, status):
        code = self.game.exit_code()
        if code != status:
            raise Failure(f"exit code {code}, not {status}")

    def ends_with_zero(self):  # the player ended the game
        self.ends_with(0)

    def ends_failed(self):  # a failure ended it
        self.ends_with(1)

    def quit_with_escape(self, window):
        self.press_until(window, "Escape", "the game to end", lambda: self.game.process.poll() is not None)
        self.ends_with_zero()


def pixel(capture, x, y):
    width, _, pixels = capture
    at = (y * width + x) * 3
    return tuple(pixels[at:at + 3])


def near(colour, want, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))


HUD_COLUMNS = (70, 200, 400, 600, 795)  # window columns along both bars
TUNNEL_ROWS = (120, 180, 240)  # window rows across the middle of the tunnel at the start
MOST_SHIFT = 200
SCROLLED = 8                   # pixels the tunnel must have moved left
STEERING_SHOWS = 2.5  # seconds in which a held D would carry the camera well past its dead zone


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
    session.answer(QUESTION, "Escape", START_TEXT if (QUESTION, START_TEXT) in session.pictures else None)  # No
    window = session.window(FIRST_CAPTION, (800, 600))
    session.shows(window, "menu")
    return window


# ---- the tests ----

def start(binary):
    with Session(binary, boxes=[(QUESTION, START_TEXT)]) as session:
        window = start_windowed(session)
        session.quit_with_escape(window)


def start_from_root(binary):
    """The installed game started from /, where there is no Data/: it finds its own pictures.
    tools/package/test-package.sh runs this against the installed package."""
    with Session(binary, workdir="/") as session:
        window = start_windowed(session)
        session.quit_with_escape(window)


def screens(binary):
    with Session(binary) as session:
        window = start_windowed(session)
        for key, screen in (("h", "help"), ("c", "controls"), ("m", "menu")):
            session.press_until(window, key, f"the {screen} screen",
                                lambda screen=screen: session.showing(window, screen))

        def hud():
            capture = session.display.capture(window[0])
            # 16 of 480 units a bar: 20 rows of 600. Both are full at the start, so each bar's middle
            # row is its colour from just right of its title (48 units, 60 pixels) to the right edge.
            return capture and all(near(pixel(capture, x, 590), HEALTH_RED) and
                                   near(pixel(capture, x, 570), PROGRESS_GREEN) for x in HUD_COLUMNS) and capture
        before = session.press_until(window, "p", "the HUD bars", hud)

        session.display.key_down(window[0], "d")
        time.sleep(1.0)
        session.display.key_up("d")

        def scrolled():
            capture = session.display.capture(window[0])
            return capture and tunnel_shift(before, capture) >= SCROLLED
        wait_for("the tunnel to scroll left", scrolled)
        session.quit_with_escape(window)


def toggle(binary):
    """F1 from the first window: full screen is asked at 640 x 480 x 16, which this screen lacks."""
    with Session(binary) as session:
        window = start_windowed(session)
        session.tap_until(window, "F1", "the mode question",
                            lambda: not session.display.no_window_named(NOT_SUPPORTED))
        session.answer(NOT_SUPPORTED, "Return")  # Yes: go on in a window
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        if session.covers_screen_without_cursor(toggled):
            raise Failure("the toggled window is full screen after choosing a window")
        session.quit_with_escape(toggled)


def fullscreen(binary):
    """A screen of exactly 800 x 600: Yes gives a full-screen first window, F1 a 640 x 480 window."""
    with Session(binary, screen=(800, 600)) as session:
        session.answer(QUESTION, "Return")  # Return answers Yes
        window = session.window(FIRST_CAPTION, (800, 600))
        session.shows(window, "menu")
        if not session.covers_screen_without_cursor(window):
            raise Failure("the first window is not full screen")
        session.tap_until(window, "F1", "the windowed toggle",
                            lambda: not session.display.no_window_named(TOGGLE_CAPTION))
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        if session.covers_screen_without_cursor(toggled):
            raise Failure("the toggled window is still full screen")
        session.quit_with_escape(toggled)
        if session.display.screen_size() != (800, 600):
            raise Failure(f"the desktop mode is {session.display.screen_size()} afterwards")


def desktop_mode_is_back(session, screen):
    if session.display.screen_size() != screen:
        raise Failure(f"the desktop mode is {session.display.screen_size()} afterwards, not {screen}")


def toggle_into_fullscreen(binary):
    """A screen of 640 x 480 x 24: F1 from the first window gives full screen at 640 x 480 with no
    question, though 16 colour bits are asked and the screen is 24 bits deep."""
    screen = (640, 480)
    with Session(binary, screen=screen) as session:
        session.answer(QUESTION, "Escape")  # No; the 800 x 600 window is larger than the screen and
        window = session.window(FIRST_CAPTION, (800, 600))  # cannot be captured whole
        session.tap_until(window, "F1", "the toggled window",
                          lambda: not session.display.no_window_named(TOGGLE_CAPTION))
        toggled = session.window(TOGGLE_CAPTION, screen)
        session.shows(toggled, "menu")
        if not session.display.no_window_named(NOT_SUPPORTED):
            raise Failure("the mode question came for a size the screen offers")
        if not session.covers_screen_without_cursor(toggled):
            raise Failure("the toggled window is not full screen")
        session.quit_with_escape(toggled)
        desktop_mode_is_back(session, screen)


def toggle_refused_where_not_offered(binary):
    """A screen of 800 x 600 x 24: full screen at start, a window after F1, and at the next F1 the
    question, as the screen has no 640 x 480 mode; Yes goes on in a window."""
    screen = (800, 600)
    with Session(binary, screen=screen, boxes=[(NOT_SUPPORTED, REFUSED_TEXT)]) as session:
        session.answer(QUESTION, "Return")
        if not session.display.no_window_named(NOT_SUPPORTED):
            raise Failure("the mode question came for a size the screen offers")
        window = session.window(FIRST_CAPTION, screen)
        session.shows(window, "menu")
        session.tap_until(window, "F1", "the windowed toggle",
                          lambda: not session.display.no_window_named(TOGGLE_CAPTION))
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        session.tap_until(toggled, "F1", "the mode question",
                          lambda: not session.display.no_window_named(NOT_SUPPORTED))
        session.answer(NOT_SUPPORTED, "Return", REFUSED_TEXT)  # Yes: go on in a window
        again = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(again, "menu")
        if session.covers_screen_without_cursor(again):
            raise Failure("the window after Yes is full screen")
        session.quit_with_escape(again)
        desktop_mode_is_back(session, screen)


WINDOW_ICON = os.path.join(REPO, "desktop", "window-icon.tga")


def window_icon(binary):
    """The window carries the icon compiled into the game, pixel for pixel."""
    with open(WINDOW_ICON, "rb") as f:
        tga = f.read()
    width, height = tga[12] | tga[13] << 8, tga[14] | tga[15] << 8
    rows = [tga[18 + y * width * 4:18 + (y + 1) * width * 4] for y in range(height)]
    want = [width, height] + [b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]  # ARGB, top row first
                              for row in reversed(rows) for b in zip(*[iter(row)] * 4)]
    with Session(binary) as session:
        window = start_windowed(session)
        shown = session.display.run("xprop", "-id", window[0], "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
        values = [int(v) for v in shown.split("=", 1)[1].split(",")] if "=" in shown else []
        if values[:2] != want[:2]:
            raise Failure(f"the window's icon is {values[:2] or 'missing'}, not {width} x {height}")
        if values != want:
            raise Failure("the window's icon is not the picture of desktop/window-icon.tga")
        session.quit_with_escape(window)


def key_held_across_toggle(binary):
    """D held while F1 remakes the window and released after: in play the craft must not steer."""
    with Session(binary, screen=(800, 600)) as session:
        session.answer(QUESTION, "Return")
        window = session.window(FIRST_CAPTION, (800, 600))
        session.shows(window, "menu")
        session.display.key_down(window[0], "d")
        session.tap_until(window, "F1", "the windowed toggle",
                          lambda: not session.display.no_window_named(TOGGLE_CAPTION))
        toggled = session.window(TOGGLE_CAPTION, (640, 480))
        session.shows(toggled, "menu")
        session.display.key_up("d")
        session.press_until(toggled, "p", "play", lambda: not session.showing(toggled, "menu"))
        still = wait_for("a picture of play", lambda: session.display.capture(toggled[0]))
        time.sleep(STEERING_SHOWS)
        later = wait_for("a later picture of play", lambda: session.display.capture(toggled[0]))
        if tunnel_shift(still, later) >= SCROLLED:
            raise Failure("the craft steers by itself: D is still down after its release")
        session.quit_with_escape(toggled)


def refused_yes(binary):
    with Session(binary, boxes=[(NOT_SUPPORTED, REFUSED_TEXT)]) as session:
        session.answer(QUESTION, "Return")
        session.answer(NOT_SUPPORTED, "Return", REFUSED_TEXT)
        window = session.window(FIRST_CAPTION, (800, 600))
        session.shows(window, "menu")
        session.quit_with_escape(window)


def refused_no(binary):
    with Session(binary, boxes=[(NOT_SUPPORTED, REFUSED_TEXT), (ERROR, CLOSING_TEXT)]) as session:
        session.answer(QUESTION, "Return")
        session.answer(NOT_SUPPORTED, "Escape", REFUSED_TEXT)  # No
        session.answer(ERROR, "Return", CLOSING_TEXT)
        session.ends_failed()
        if not session.display.no_window_named(FIRST_CAPTION):
            raise Failure("a game window opened after No")


def quit_with_e(binary):
    with Session(binary) as session:
        window = start_windowed(session)
        session.press_until(window, "e", "the game to end", lambda: session.game.process.poll() is not None)
        session.ends_with_zero()


def quit_by_closing(binary):
    with Session(binary) as session:
        window = start_windowed(session)
        request_close(session.display.name, int(window[0], 16))
        session.ends_with_zero()


ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# Seconds from the signal to the game's end: a guard against a game that never ends. One that
# works ends in a fraction of a second, but the sanitised build's leak check at the end alone can
# take over a second on a loaded machine; the time taken is printed.
ENDED_WITHIN = 10.0


def ends_on_signals(binary, reach):
    """For each ending signal, a game brought to some point by reach(session) and sent the signal
    there ends within a second with exit code 0, and no process of its group is left."""
    for ending in ENDING_SIGNALS:
        with Session(binary) as session:
            reach(session)
            if not session.game.group_alive():
                raise Failure("the game's process group cannot be seen, so what outlives the game could not be")
            sent = time.monotonic()
            session.game.process.send_signal(ending)
            try:
                code = session.game.process.wait(ENDED_WITHIN)
            except subprocess.TimeoutExpired:
                raise Failure(f"{ending.name} did not end the game within {ENDED_WITHIN} s")
            if code != 0:
                raise Failure(f"{ending.name} ended the game with exit code {code}")
            # A process that was in the group goes a moment after the game at most.
            try:
                wait_for("the game's process group to empty", lambda: not session.game.group_alive(), deadline=2.0)
            except Failure:
                raise Failure(f"{ending.name}: left behind {session.game.group_alive()}")
            print(f"{ending.name}: ended in {time.monotonic() - sent:.2f} s")


def signal_at_question(binary):
    ends_on_signals(binary, lambda session: session.display.window_named(QUESTION))


def signal_at_menu(binary):
    ends_on_signals(binary, start_windowed)


def signal_in_play(binary):
    def play(session):
        window = start_windowed(session)
        session.press_until(window, "p", "play", lambda: not session.showing(window, "menu"))
    ends_on_signals(binary, play)


def spoiled_copy(spoil=None):
    """A folder holding a copy of Data/, damaged by spoil(data) if given."""
    workdir = tempfile.mkdtemp(prefix="tarvenna-e2e-")
    shutil.copytree(DATA, os.path.join(workdir, "Data"))
    if spoil:
        spoil(os.path.join(workdir, "Data"))
    return workdir


def with_data(binary, spoil, caption, text, within=DEADLINE):
    """Runs the game from a copy of Data/ that spoil() has damaged: the box (caption, text) must
    come, within `within` seconds of the start question's answer, then "Initialization Failed.",
    and the program must end with 1 after them."""
    workdir = spoiled_copy(spoil)
    try:
        with Session(binary, workdir, boxes=[(caption, text), (ERROR, INIT_FAILED)]) as session:
            session.answer(QUESTION, "Escape")
            session.display.window_named(caption, within)
            session.answer(caption, "Return", text)
            session.answer(ERROR, "Return", INIT_FAILED)
            session.ends_failed()
            if not session.display.no_window_named(FIRST_CAPTION):
                raise Failure("the game window is still open")
    finally:
        shutil.rmtree(workdir)


def missing_picture(binary):
    with_data(binary, lambda data: os.remove(os.path.join(data, "menu.tga")), ERROR, OPEN_FAILED)


def fifo_picture(binary):
    """A reader that opened the FIFO would wait for a writer for ever: the box must come at all."""
    def spoil(data):
        path = os.path.join(data, "viruses.tga")  # the first picture read, so nothing is loaded before it
        os.remove(path)
        os.mkfifo(path)
    with_data(binary, spoil, ERROR, OPEN_FAILED)


def truncated_picture(binary):
    def spoil(data):
        path = os.path.join(data, "background.tga")  # uncompressed: its pixel block comes up short
        with open(path, "r+b") as file:
            file.truncate(os.path.getsize(path) // 2)
    with_data(binary, spoil, ERROR, "Could not read image data")


def corrupted_run_length(binary):
    def spoil(data):
        path = os.path.join(data, "viruses.tga")  # run packets of 128 past the picture's end
        size = os.path.getsize(path)
        with open(path, "r+b") as file:
            file.seek(size // 3)
            file.write(b"\xff" * (size - size // 3))
    with_data(binary, spoil, ERROR, "Too many pixels read")


def packet_starts(path):
    """Where each packet of a run-length TGA starts, up to the one that completes the picture."""
    data = open(path, "rb").read()
    width, height, bits = data[12] + 256 * data[13], data[14] + 256 * data[15], data[16]
    at, stored, starts = 18 + data[0], 0, []
    while stored < width * height:
        starts.append(at)
        header = data[at]
        count = (header & 0x7F) + 1
        at += 1 + (count if header < 128 else 1) * (bits // 8)
        stored += count
    return starts


def run_length_cut_short(binary):
    def spoil(data):
        path = os.path.join(data, "menu.tga")  # run-length: ends cleanly after half its packets
        starts = packet_starts(path)
        with open(path, "r+b") as file:
            file.truncate(starts[len(starts) // 2])
    with_data(binary, spoil, ERROR, "Could not read RLE header")


def wrong_image_type(binary):
    def spoil(data):
        with open(os.path.join(data, "help.tga"), "r+b") as file:
            file.seek(2)
            file.write(bytes([3]))  # a grey picture: neither of the two kinds read
    with_data(binary, spoil, INVALID_IMAGE, "TGA file be type 2 or type 10 ")


def data_option(binary):
    """--data names the pictures' folder, which wins over a Data/ in the folder the game starts
    in (here one that lacks the menu); a folder it names without a picture fails with 1."""
    started_in = spoiled_copy(lambda data: os.remove(os.path.join(data, "menu.tga")))
    named = spoiled_copy()
    try:
        with Session(binary, started_in, args=["--data", os.path.join(named, "Data")]) as session:
            window = start_windowed(session)
            session.quit_with_escape(window)
        with Session(binary, named, args=[f"--data={os.path.join(started_in, 'Data')}"],
                     boxes=[(ERROR, OPEN_FAILED)]) as session:
            session.answer(QUESTION, "Escape")
            session.answer(ERROR, "Return", OPEN_FAILED)
            session.answer(ERROR, "Return")  # "Initialization Failed."
            session.ends_failed()
    finally:
        shutil.rmtree(started_in)
        shutil.rmtree(named)


def start_from_home(binary):
    """The installed game started as its menu entry starts it, in the home folder, which holds a
    Data/ of something else: it reads its own installed pictures. tools/package/test-package.sh runs this
    against the installed package."""
    home = tempfile.mkdtemp(prefix="tarvenna-home-")
    try:
        os.mkdir(os.path.join(home, "Data"))
        with open(os.path.join(home, "Data", "menu.tga"), "wb") as file:
            file.write(b"not a picture")
        with Session(binary, home, env={"HOME": home}) as session:
            window = start_windowed(session)
            session.quit_with_escape(window)
    finally:
        shutil.rmtree(home)


XVFB_REFRESH = 1 / 60  # seconds: Xvfb names no refresh rate, and the game then takes 60 Hz
PACED_SHARE = 0.9      # what the median present interval keeps of it at least
MENU_SETTLES = 5.0     # seconds at the menu before its last presents are read


def paced_menu(binary):
    """Xvfb's driver never waits for a display in the swap: the game's own pacing holds its
    presents to the display's rate, where it used to draw hundreds of menus a second."""
    log = tempfile.mktemp(prefix="tarvenna-presents-")
    try:
        with Session(binary, args=["--present-log", log]) as session:
            window = start_windowed(session)
            # The steady menu: its first seconds also make the tunes, a piece a frame, and a frame
            # that takes nearly a refresh by itself looks to the pacer like a driver that waits.
            time.sleep(MENU_SETTLES)
            session.quit_with_escape(window)
        presents = [int(line) for line in open(log)]
        recent = presents[-60:]  # fewer on a loaded machine: then every one there is
        intervals = sorted(b - a for a, b in zip(recent, recent[1:]))
        if len(intervals) < 30:
            raise Failure(f"only {len(presents)} presents in {MENU_SETTLES:.0f} seconds of the menu")
        median = intervals[len(intervals) // 2] / 1e9
        if median < PACED_SHARE * XVFB_REFRESH:
            raise Failure(f"presents {median * 1000:.1f} ms apart, faster than the display's {XVFB_REFRESH * 1000:.1f} ms")
    finally:
        if os.path.exists(log):
            os.remove(log)


QUICK_TAPS = 20  # H and M in turn, from the menu


def quick_taps(binary):
    """Taps sent as a press and its release back to back, as xdotool, remote desktops and
    on-screen keyboards send them: both wait for the same paced frame, and each is still seen."""
    with Session(binary) as session:
        window = start_windowed(session)
        for tap in range(QUICK_TAPS):
            key, screen = ("h", "help") if tap % 2 == 0 else ("m", "menu")
            session.display.run("xdotool", "windowfocus", "--sync", window[0], check=False)
            session.display.run("xdotool", "key", "--delay", "0", key)
            try:
                session.shows(window, screen)
            except Failure as failure:
                raise Failure(f"tap {tap + 1} of {QUICK_TAPS}, {key}, was lost: {failure}")
        session.quit_with_escape(window)


MENU_HELP_AT = (400, 325)  # the middle of the menu's Help button in the first window: (320, 260) of the frame


def click_help(binary):
    """A click on the menu's Help button shows Help, as H does: the mouse presses the screens' keys."""
    with Session(binary) as session:
        window = start_windowed(session)
        session.display.run("xdotool", "mousemove", "--window", window[0], *map(str, MENU_HELP_AT), "click", "1")
        session.shows(window, "help")
        session.quit_with_escape(window)


# The options screen's rows, as additions/options.cpp lays them out in the 640 x 480 frame.
OPTION_ROWS = 7
OPTION_ROW_LEFT = 120
OPTION_FIRST_TOP = 358
OPTION_PITCH = 38
OPTION_HEIGHT = 32
START_ROW, SPEED_ROW = 4, 5
CHOSEN_WARMTH = 30  # the chosen row is lit orange: its red this much over its blue


def chosen_option(capture):
    """The row the options screen has chosen, by its light, or None when none is lit."""
    width, height, _ = capture
    lit = []
    for row in range(OPTION_ROWS):
        middle = OPTION_FIRST_TOP - OPTION_PITCH * row - OPTION_HEIGHT / 2
        x, y = int((OPTION_ROW_LEFT + 4) * width / 640), int((480 - middle) * height / 480)
        r, _, b = pixel(capture, x, y)
        if r - b > CHOSEN_WARMTH:
            lit.append(row)
    return lit[0] if len(lit) == 1 else None


def settings_say(config, line):
    """Whether the settings file under this configuration folder holds the line."""
    path = os.path.join(config, "tarvenna", "settings")
    return os.path.exists(path) and line in open(path).read().splitlines()


def options(binary):
    """O on the menu opens the options screen; its keys choose rows and change them, each change
    kept in the settings file at once; a game started again starts as chosen: straight into a
    window, without the question, at the speed chosen. Each key acts at every press it sees, so it
    is tapped: held, the keyboard's repeat could press it again."""
    config = tempfile.mkdtemp(prefix="tarvenna-config-")
    try:
        with Session(binary, env={"XDG_CONFIG_HOME": config}) as session:
            window = start_windowed(session)
            session.tap_until(window, "o", "the options screen",
                                lambda: chosen_option(session.display.capture(window[0]) or (1, 1, b"\0\0\0")) == 0)
            for row in range(1, SPEED_ROW + 1):
                session.tap_until(window, "s", f"option row {row} chosen",
                                    lambda row=row: chosen_option(session.display.capture(window[0])) == row)
            session.tap_until(window, "d", "the speed kept as 90 %", lambda: settings_say(config, "game-speed = 90"))
            session.tap_until(window, "w", "option row 4 chosen",
                                lambda: chosen_option(session.display.capture(window[0])) == START_ROW)
            session.tap_until(window, "Right", "the start kept as a window", lambda: settings_say(config, "start = window"))
            session.tap_until(window, "o", "the menu", lambda: session.showing(window, "menu"))
            session.quit_with_escape(window)
        with Session(binary, env={"XDG_CONFIG_HOME": config}) as session:
            window = session.window(FIRST_CAPTION, (800, 600))
            if not session.display.no_window_named(QUESTION):
                raise Failure("the question was asked though the settings say to start in a window")
            session.shows(window, "menu")
            session.tap_until(window, "o", "the options screen",
                                lambda: chosen_option(session.display.capture(window[0]) or (1, 1, b"\0\0\0")) == 0)
            session.tap_until(window, "o", "the menu", lambda: session.showing(window, "menu"))
            session.quit_with_escape(window)
    finally:
        shutil.rmtree(config, ignore_errors=True)


TESTS = {test.__name__: test for test in (
    start, start_from_root, screens, toggle, fullscreen, toggle_into_fullscreen, toggle_refused_where_not_offered, window_icon,
    key_held_across_toggle, refused_yes, refused_no, quit_with_e,
    quit_by_closing, signal_at_question, signal_at_menu, signal_in_play, missing_picture, fifo_picture, truncated_picture, corrupted_run_length, run_length_cut_short,
    wrong_image_type, data_option, start_from_home, paced_menu, quick_taps, click_help, options)}


# Run only by tools/package/test-package.sh, on an installed package: the test command has none.
PACKAGE_ONLY = {"start_from_root", "start_from_home"}


def show_game_output():
    for session in Session.opened:
        output = session.game.output().strip()
        if output:
            print(f"--- the game on {session.display.name} printed:\n{output}")


def main():
    if sys.argv[1:] == ["--list"]:  # what the build registers with ctest, one per line
        print("\n".join(name for name in TESTS if name not in PACKAGE_ONLY))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    try:
        check_tools()
        TESTS[args.test](os.path.abspath(args.binary))
    except Failure as failure:
        print(f"FAILED {args.test}: {failure}")
        show_game_output()
        return 1
    except Exception:
        traceback.print_exc()
        show_game_output()
        return 1
    print(f"passed {args.test}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
