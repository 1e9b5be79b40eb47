#!/usr/bin/python3
"""The web page played with fingers and the mouse, in a real headless Chromium: a phone held in
landscape with touch alone (DevTools' touch emulation and its touch events), and a desktop page
clicked. The harness is web_test.py's.

Usage: touch_test.py --list | touch_test.py CASE --page build-web/page [--shots DIR]"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_test import HELP, MENU, PLAYING, Failure, held, open_page, run_case, wait_for, wait_screen  # noqa: E402

PHONE = (667, 375)          # CSS pixels of a phone held in landscape
PHONE_PIXEL_RATIO = 2
FRAME = (640, 480)          # the frame the screens and the controls are laid out in
MENU_PLAY = (320, 200)      # the middle of the menu's Play button, in the frame
MENU_HELP = (320, 260)
# Where additions/touch.cpp puts the controls (their centres, in the frame).
STICK = (96, 344)
STICK_PUSH = 48             # across from the stick's middle: three quarters of its ring
THROW = (496, 360)
PAUSE = (604, 36)
STEERED = 20                # world units the craft must move for a steer to count
STILL_FOR = 0.5             # seconds over which a paused craft must not move
QUESTION = "Start FullScreen?"
SPACE = 0x20


def canvas_point(browser, at):
    """Where a point of the frame is on the page, in CSS pixels, as the canvas stands now."""
    box = browser.js("(r => [r.x, r.y, r.width, r.height])(Module.canvas.getBoundingClientRect())")
    return {"x": box[0] + at[0] * box[2] / FRAME[0], "y": box[1] + at[1] * box[3] / FRAME[1]}


class Touch:
    """Fingers on the canvas, by the frame's points, each with its own id."""

    def __init__(self, browser):
        self.browser = browser
        self.down = {}  # finger id: the frame point it is at

    def send(self, kind):
        points = [dict(canvas_point(self.browser, at), id=finger) for finger, at in sorted(self.down.items())]
        self.browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=[] if kind == "touchEnd" else points)

    def press(self, finger, at):
        self.down[finger] = at
        self.send("touchStart")

    def move(self, finger, at):
        self.down[finger] = at
        self.send("touchMove")

    def lift_all(self):
        self.down = {}
        self.send("touchEnd")

    def tap(self, finger, at):
        self.press(finger, at)
        time.sleep(0.1)  # as a thumb taps: a few frames
        self.lift_all()


def tap_page_element(browser, selector):
    """A finger's tap on an element of the page: its middle."""
    box = browser.js(f"(r => r && [r.x + r.width / 2, r.y + r.height / 2])"
                     f"(document.querySelector({selector!r})?.getBoundingClientRect())")
    if not box:
        raise Failure(f"no {selector} on the page")
    point = {"x": box[0], "y": box[1], "id": 0}
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[point])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def start_game(browser, url, touch):
    """From the page's first load to the menu, as the player does it: Play, and the start question
    answered No, each by a tap or by the mouse and a key. The one place that knows how the page
    starts the game."""
    open_page(browser, url, how="tap" if touch else "click")
    box = wait_for("the start question", browser.box)
    if box[0] != QUESTION:
        raise Failure(f"the first box is {box}, not the start question")
    if touch:
        tap_page_element(browser, "#box-buttons button:last-child")  # No
    else:
        browser.key("n")
    wait_for("the question to go", lambda: browser.box() != box)
    wait_for("the menu", lambda: browser.state() == MENU and browser.frames() > 2)


def phone(browser):
    browser.call("Emulation.setDeviceMetricsOverride", width=PHONE[0], height=PHONE[1],
                 deviceScaleFactor=PHONE_PIXEL_RATIO, mobile=True,
                 screenOrientation={"type": "landscapePrimary", "angle": 90})
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def space_held(browser):
    return browser.js(f"Module._webKeyHeld({SPACE})") == 1


def craft_x(browser):
    return browser.js("Module._webCraftX()")


def region(capture, at, half):
    """The pixels of a square of the canvas around a frame point."""
    width, height, pixels = capture
    cx, cy = int(at[0] * width / FRAME[0]), int(at[1] * height / FRAME[1])
    return [pixels[(y * width + x) * 3 + k] for y in range(cy - half, cy + half) for x in range(cx - half, cx + half)
            for k in range(3)]


def phone_play(browser, url):
    """A phone in landscape with touch alone: the box answered by a tap, a tap on the menu's Play,
    the stick steering the craft, a second finger throwing while it does, the pause tapped on (the
    craft stands still) and off; a key takes the controls away."""
    phone(browser)
    start_game(browser, url, touch=True)
    fingers = Touch(browser)
    fingers.tap(0, MENU_PLAY)
    wait_for("play", lambda: browser.state() == PLAYING)

    x = craft_x(browser)
    fingers.press(1, STICK)
    fingers.move(1, (STICK[0] + STICK_PUSH, STICK[1]))
    wait_for("the craft to steer right", lambda: craft_x(browser) > x + STEERED)
    fingers.press(2, THROW)
    wait_for("the throw held beside the stick", lambda: held(browser, "D") and space_held(browser))
    browser.canvas("phone-play")
    browser.page_shot("phone-page-play")
    fingers.lift_all()
    wait_for("the controls let go", lambda: not held(browser, "D") and not space_held(browser))

    fingers.tap(3, PAUSE)
    fingers.press(4, STICK)
    fingers.move(4, (STICK[0] + STICK_PUSH, STICK[1]))
    wait_for("the stick held while paused", lambda: held(browser, "D"))
    x, frames = craft_x(browser), browser.frames()
    time.sleep(STILL_FOR)
    wait_for("frames drawn while paused", lambda: browser.frames() > frames + 5)
    if craft_x(browser) != x:
        raise Failure("the craft moved while paused")
    fingers.lift_all()
    shown = browser.canvas("phone-paused")
    browser.key("h")  # does nothing in play, but it is a key: the controls go
    wait_for("the controls to go", lambda: region(browser.canvas(), STICK, 20) != region(shown, STICK, 20))

    fingers.tap(5, PAUSE)  # a touch brings them back, and goes on
    x = craft_x(browser)
    fingers.press(6, STICK)
    fingers.move(6, (STICK[0] + STICK_PUSH, STICK[1]))
    wait_for("the craft to steer again", lambda: craft_x(browser) > x + STEERED)
    fingers.lift_all()


def click_help(browser):
    at = canvas_point(browser, MENU_HELP)
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1, **at)


def mouse_help(browser, url):
    """A click on the menu's Help button, in the page at the desktop's size, shows Help; so it does
    in the window F1 makes, whose canvas has a new WebGL context."""
    start_game(browser, url, touch=False)
    browser.fit_canvas()
    click_help(browser)
    wait_screen(browser, HELP, "help after a click", name="help-clicked")
    browser.key("m")
    wait_screen(browser, MENU, "the menu again")
    frames = browser.frames()
    browser.key("F1")
    wait_for("frames in the new window", lambda: browser.frames() > frames + 5)
    browser.fit_canvas()
    click_help(browser)
    wait_screen(browser, HELP, "help after a click in the new window")


CASES = [phone_play, mouse_help]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--page", default=os.path.join(os.path.dirname(__file__), "..", "..", "build-web", "page"))
    parser.add_argument("--shots", help="a folder for pictures of the page")
    args = parser.parse_args()
    cases = {case.__name__: case for case in CASES}
    if args.list:
        print("\n".join(cases))
        return 0
    if args.case not in cases:
        parser.error(f"a case: {', '.join(cases)}")
    return run_case(cases[args.case], args.page, args.shots)


if __name__ == "__main__":
    sys.exit(main())
