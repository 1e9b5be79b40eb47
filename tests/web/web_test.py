#!/usr/bin/python3
"""The web page in a real headless Chromium, served on 127.0.0.1 by a server that compresses
nothing, as many hosts do, and driven over the DevTools protocol as a player drives it: keys,
clicks and taps, a game controller (the Gamepad API's, stood in for), a slow line, files that
fail, what the canvas shows and what the page says.

Usage: web_test.py --list | web_test.py CASE --page build-web/page [--shots DIR]
       web_test.py --time-start ROUNDS --page build-web/page
The page is tools/make-web.sh's. Chromium is the one on PATH, or $TARVENNA_CHROMIUM. --time-start
times the answer to the start question to the first menu frame, ROUNDS fresh visits, and prints
the median: a figure for the benchmarks' notes, never a pass or a failure."""
import argparse
import base64
import functools
import gzip
import http.server
import io
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(REPO, "Data")
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from pictures import MENU_BUTTON, MENU_BUTTONS, screen_match  # noqa: E402

DEADLINE = 60          # seconds any wait may take: far past what a slow machine needs
SLOW_LINE = 200_000    # bytes a second, about 1.6 Mbit/s: the line, not the machine, sets the pace
SLOW_DEADLINE = 240    # seconds the whole page may take on it: four times what the line needs
FIRST_VISIT_MOST = 4_000_000  # bytes a whole first visit may take from a server that compresses nothing
MENU_MOST_OFF = 2      # the web menu's largest difference from the native one, per channel
HOLD = 0.1             # seconds a tapped key is held, as a person holds it: over a few frames
MATCH = 0.9            # share of sampled points that must agree with the expected screen
FIRST, TOGGLED = (800, 600), (640, 480)
QUESTION = "Start FullScreen?"
TOGGLE_CAPTION = "Quorvik & Dalmo 'Wolmer' Grastel's TGA Loading Tutorial"
MENU, HELP, CONTROLS, PLAYING = 0, 1, 2, 3  # the game's states, as webGameState() says them
PAGE_FILES = ("index.html", "loading.webp", "tarvenna.js", "tarvenna.wasm", "tarvenna.data")  # what tools/make-web.sh makes
SCREENS = {MENU: ("menu.tga", MENU_BUTTONS), HELP: ("help.tga", MENU_BUTTON), CONTROLS: ("controls.tga", MENU_BUTTON)}

KEYS = {  # key, code, keyCode
    "y": ("y", "KeyY", 89), "n": ("n", "KeyN", 78), "h": ("h", "KeyH", 72), "c": ("c", "KeyC", 67),
    "m": ("m", "KeyM", 77), "p": ("p", "KeyP", 80), "d": ("d", "KeyD", 68), "e": ("e", "KeyE", 69),
    "u": ("u", "KeyU", 85), "Space": (" ", "Space", 32), "Tab": ("Tab", "Tab", 9),
    "Enter": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27), "F1": ("F1", "F1", 112),
}

# A stand-in for the Gamepad API, put in the page before its scripts: one pad in the standard
# mapping whose buttons and stick the test sets through window.testPad.
FAKE_PAD = """
window.testPad = {connected: false, buttons: new Array(17).fill(0), axes: [0, 0, 0, 0]};
navigator.getGamepads = function () {
  const pad = window.testPad;
  if (!pad.connected) return [null];
  return [{id: "test pad", index: 0, connected: true, mapping: "standard", timestamp: performance.now(),
           axes: pad.axes.slice(), buttons: pad.buttons.map(v => ({pressed: v > 0.5, value: v}))}];
};
"""


class Failure(Exception):
    pass


def wait_for(what, condition, deadline=DEADLINE, interval=0.05):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}")


# ---- the page, served ----

def spoiled_data(page):
    """The page's pictures with help.tga's image type made 3 (a grey picture, which the game does
    not read), found through the packer's list of files in the .js; unpacked, as a server that
    unpacks the file on its way hands it over."""
    script = gzip.decompress(open(os.path.join(page, "tarvenna.js"), "rb").read()).decode()
    found = re.search(r'"filename":\s*"/Data/help.tga",\s*"start":\s*(\d+)', script)
    if not found:
        raise Failure("help.tga is not in the page's packed files")
    data = bytearray(gzip.decompress(open(os.path.join(page, "tarvenna.data"), "rb").read()))
    data[int(found.group(1)) + 2] = 3
    return bytes(data)


class Counted:
    """A response's stream that adds what goes through it to the server's tally."""

    def __init__(self, out, server):
        self.out, self.server = out, server

    def write(self, data):
        with self.server.lock:
            self.server.sent += len(data)
        return self.out.write(data)

    def __getattr__(self, name):
        return getattr(self.out, name)


# What a server can do wrong with a file, as a test asks for it in server.faults.
def answer_404(handler, body):
    handler.send_error(404, "Not Found")


def cut_off(handler, body):  # the connection dies half way: fewer bytes than it said
    handler.send_response(200)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body[:len(body) // 2])
    handler.close_connection = True


def truncated(handler, body):  # the file on the server is short: it says so and sends what it has
    handler.send_response(200)
    handler.send_header("Content-Length", str(len(body) // 2))
    handler.end_headers()
    handler.wfile.write(body[:len(body) // 2])


def dropped(handler, body):  # no answer at all: the network is gone
    handler.close_connection = True


def serve(page):
    """The page on 127.0.0.1 at a free port, each file as it lies; under /spoiled/ the same page
    with a spoiled picture. server.faults names a fault for a file, server.sent counts every byte
    sent (headers too) and server.asked every file asked for."""
    spoiled = spoiled_data(page)

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def setup(self):
            super().setup()
            self.wfile = Counted(self.wfile, self.server)

        def do_GET(self):
            path = self.path.split("?")[0]
            if path == "/spoiled/tarvenna.data":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(spoiled)))
                self.end_headers()
                self.wfile.write(spoiled)
                return
            if path.startswith("/spoiled/"):
                path = path[len("/spoiled"):]
            name = path.lstrip("/") or "index.html"
            with self.server.lock:
                self.server.asked.append(name)
                fault = self.server.faults.get(name)
            if fault:
                fault(self, open(os.path.join(page, name), "rb").read())
                return
            self.path = path
            super().do_GET()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=page))
    server.daemon_threads = True
    server.lock = threading.Lock()
    server.faults, server.sent, server.asked = {}, 0, []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---- the browser ----

def find_chromium():
    for name in [os.environ.get("TARVENNA_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"]:
        if name and shutil.which(name):
            return shutil.which(name)
    raise Failure("no Chromium found (Debian: apt-get install chromium, or tools/setup.sh --web)")


class Browser:
    """Headless Chromium with one tab, spoken to over the DevTools protocol."""

    def __init__(self, shots=None, flags=()):
        import websocket  # Debian's python3-websocket
        self.profile = tempfile.mkdtemp(prefix="tarvenna-web-")
        flags = ["--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--autoplay-policy=no-user-gesture-required", "--remote-debugging-port=0",
                 f"--user-data-dir={self.profile}", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic", "--mute-audio",
                 "--window-size=800,700", *flags, "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # Chromium will not start as root without it
        self.process = subprocess.Popen([find_chromium()] + flags, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        wait_for("Chromium's DevTools port", lambda: os.path.exists(port_file) and open(port_file).read().count("\n"))
        self.port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        self.attach(next(t["webSocketDebuggerUrl"] for t in targets if t["type"] == "page"), shots)

    def attach(self, url, shots=None):
        import websocket
        self.socket = websocket.create_connection(url, suppress_origin=True, timeout=DEADLINE)
        self.next_id = 0
        self.errors = []  # what the page's console and scripts said was wrong
        self.shots = shots
        self.page = None  # the page's folder, for a case that looks at its files
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=800, height=700, deviceScaleFactor=1, mobile=False)

    def second_tab(self):
        """Another tab of the same browser, with the same storage, spoken to on its own."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        tab = Browser.__new__(Browser)
        tab.process = None
        tab.attach(next(t["webSocketDebuggerUrl"] for t in targets if t["id"] == target))
        return tab

    def close(self):
        try:
            self.socket.close()
        finally:
            if self.process:
                self.process.kill()
                self.process.wait()
                shutil.rmtree(self.profile, ignore_errors=True)

    def note(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            self.errors.append("console: " + " ".join(str(a.get("value", a.get("description"))) for a in params["args"]))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get("description", details["text"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append("log: " + params["entry"]["text"] + " " + params["entry"].get("url", ""))

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            self.note(message)

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url, before=None):
        if before:
            self.call("Page.addScriptToEvaluateOnNewDocument", source=before)
        self.call("Page.navigate", url=url)

    def fit_canvas(self):
        """The viewport that shows the canvas at 800 x 600 CSS pixels: one pixel for each of the game's."""
        line = self.js("document.getElementById('line').offsetHeight")
        self.call("Emulation.setDeviceMetricsOverride", width=FIRST[0], height=FIRST[1] + line,
                  deviceScaleFactor=1, mobile=False)
        wait_for("the canvas at 800 x 600",
                 lambda: self.js("(r => [r.width, r.height])(Module.canvas.getBoundingClientRect())") == list(FIRST))

    def point(self, element):
        """The middle of an element of the page, in the viewport's pixels."""
        box = self.js(f"(r => [r.x + r.width / 2, r.y + r.height / 2])(document.getElementById('{element}')"
                      ".getBoundingClientRect())")
        return {"x": box[0], "y": box[1]}

    def click(self, element):
        at = self.point(element)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1, **at)

    def tap(self, element):
        at = self.point(element)
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[at])
        time.sleep(HOLD)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def shown(self, element):
        """Whether an element of the page is laid out and visible."""
        return self.js(f"(e => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible')"
                       f"(document.getElementById('{element}'))")

    def text(self, element):
        return self.js(f"document.getElementById('{element}').textContent")

    def key(self, name, down=True, up=True):
        key, code, key_code = KEYS[name]
        common = {"key": key, "code": code, "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
        if down:
            text = "\r" if key == "Enter" else key if len(key) == 1 else ""  # what a keyboard types
            self.call("Input.dispatchKeyEvent", type="keyDown", text=text, **common)
        if down and up:
            time.sleep(HOLD)
        if up:
            self.call("Input.dispatchKeyEvent", type="keyUp", **common)

    def canvas(self, name=None):
        """What the canvas shows, as (width, height, RGB bytes) at its size on the page."""
        from PIL import Image
        box = self.js("(r => ({x: r.x, y: r.y, width: r.width, height: r.height}))(Module.canvas.getBoundingClientRect())")
        shot = self.call("Page.captureScreenshot", format="png", clip=dict(box, scale=1))
        image = Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")
        if name and self.shots:
            os.makedirs(self.shots, exist_ok=True)
            image.save(os.path.join(self.shots, f"{name}.png"))
        return image.width, image.height, image.tobytes()

    def page_shot(self, name):
        if not self.shots:
            return
        shot = self.call("Page.captureScreenshot", format="png")
        os.makedirs(self.shots, exist_ok=True)
        with open(os.path.join(self.shots, f"{name}.png"), "wb") as file:
            file.write(base64.b64decode(shot["data"]))

    # What a player reads off the page.
    def box(self):  # null too while the page is still loading
        return self.js("(box => !box || box.hidden ? null : [document.getElementById('box-caption').textContent, "
                       "document.getElementById('box-text').textContent])(document.getElementById('box'))")

    def state(self):
        return self.js("window.Module && Module.calledRun ? Module._webGameState() : null")

    def frames(self):
        return self.js("Module.tarvennaFrames || 0")

    def ended(self):
        return self.js("(ended => !ended || ended.hidden ? null : document.getElementById('ended-text').textContent)"
                       "(document.getElementById('ended'))")


# ---- steps every case shares ----

def trouble(browser):
    """The page's message about what went wrong, or None."""
    if not browser.shown("trouble"):
        return None
    return [browser.text("trouble-caption"), browser.text("trouble-text")]


def press_play(browser, how="click"):
    """The loading screen's Play, once the game is in, pressed as a player presses it."""
    wait_for("the Play button", lambda: browser.shown("play") or trouble(browser), deadline=SLOW_DEADLINE)
    if trouble(browser):
        raise Failure(f"the page says {trouble(browser)}")
    if how == "click":
        browser.click("play")
    elif how == "tap":
        browser.tap("play")
    else:
        browser.key(how)


def open_page(browser, url, before=None, how="click"):
    browser.open(url, before)
    press_play(browser, how)


def answer_question(browser, key="n"):
    box = wait_for("the start question", browser.box)
    if box[0] != QUESTION or "Fullscreen Mode" not in box[1]:
        raise Failure(f"the first box is {box}, not the start question")
    browser.key(key)
    wait_for("the question to go", lambda: browser.box() != box)


def shows(browser, state, name=None, seen=None):
    """The game is in this state and the canvas shows that screen's picture and buttons."""
    if browser.state() != state or browser.frames() < 2:
        return False
    capture = browser.canvas(name)
    share = screen_match(capture, DATA, *SCREENS[state])
    if seen is not None:
        seen[0] = f"{capture[0]} x {capture[1]}, matching by {share:.2f}"
    return share >= MATCH


def wait_screen(browser, state, what, name=None):
    seen = [None]
    try:
        wait_for(what, lambda: shows(browser, state, name, seen))
    except Failure:
        raise Failure(f"timed out waiting for {what} (state {browser.state()}, canvas {seen[0]})")


def start(browser, url, key="n", before=None):
    open_page(browser, url, before)
    answer_question(browser, key)
    browser.fit_canvas()
    wait_screen(browser, MENU, "the menu")


def frame_rate(browser, seconds=3.0):
    first, at = browser.frames(), time.monotonic()
    time.sleep(seconds)
    return (browser.frames() - first) / (time.monotonic() - at)


# ---- the cases ----

def question_and_menu(browser, url):
    """The question is answered from the keyboard; the menu then matches the native one."""
    open_page(browser, url)
    wait_for("the start question", browser.box)
    browser.page_shot("question")
    answer_question(browser, "n")
    browser.fit_canvas()
    wait_screen(browser, MENU, "the menu")
    time.sleep(0.5)  # a few frames more: the same picture every frame
    from PIL import Image
    width, height, pixels = browser.canvas("menu")
    native = Image.open(os.path.join(REPO, "docs", "menu.png")).convert("RGB")
    if (width, height) != native.size:
        raise Failure(f"the canvas shows {width} x {height}, the native menu is {native.size}")
    most = max(abs(a - b) for a, b in zip(pixels, native.tobytes()))
    print(f"menu: at most {most} off the native picture in any channel")
    if most > MENU_MOST_OFF:
        raise Failure(f"the menu is {most} off the native picture in a channel (at most {MENU_MOST_OFF})")
    browser.page_shot("page-menu")
    print(f"menu: {frame_rate(browser):.1f} frames a second")


def screens(browser, url):
    """H, C, M and P change the screen as they do natively."""
    start(browser, url)
    for key, state, what in (("h", HELP, "help"), ("c", CONTROLS, "controls"), ("m", MENU, "the menu again")):
        browser.key(key)
        wait_screen(browser, state, what, name=what.split()[-1] if state != MENU else None)
    browser.key("p")
    wait_for("play", lambda: browser.state() == PLAYING)


def held_key_moves(browser, url):
    """D held in play moves the craft right, and it goes on doing so only while held."""
    start(browser, url)
    browser.key("p")
    wait_for("play", lambda: browser.state() == PLAYING)
    time.sleep(0.5)
    print(f"play: {frame_rate(browser):.1f} frames a second")
    x = browser.js("Module._webCraftX()")
    browser.key("d", up=False)
    wait_for("the craft to move right", lambda: browser.js("Module._webCraftX()") > x + 20)
    browser.canvas("play")
    browser.page_shot("page-play")
    browser.key("d", down=False)


def full_screen_toggle(browser, url):
    """F1 makes the window again, 640 x 480 with the other caption and drawing the menu, and asks
    the browser for full screen; F1 again leaves full screen."""
    start(browser, url)
    for full in (True, False):
        before = browser.frames()
        browser.key("F1")
        wait_for("frames in the new window", lambda: browser.frames() > before + 5)
        size = browser.js("[Module.canvas.width, Module.canvas.height]")
        if size != list(TOGGLED) or browser.js("document.title") != TOGGLE_CAPTION:
            raise Failure(f"the new window is {size}, {browser.js('document.title')!r}")
        wait_for(f"full screen {'on' if full else 'off'}",
                 lambda: browser.js("document.fullscreenElement !== null") == full)
        wait_screen(browser, MENU, "the menu in the new window", name="menu-after-f1" if full else None)


def sound_switch(browser, url):
    """Play starts the sound; a screen's key is heard; after N nothing is, until N again."""
    start(browser, url)
    wait_for("the sound to start", lambda: browser.js("!!(Module.tarvennaSound && Module.tarvennaSound.node)"))
    heard = "Module.tarvennaSound.loudest"
    clear = "Module.tarvennaSound.loudest = 0"
    browser.js(clear)
    browser.key("h")
    wait_for("the help key to be heard", lambda: browser.js(heard) > 0)
    browser.key("n")
    wait_for("the sound to go off", lambda: browser.js("Module.tarvennaSound.on") is False)
    time.sleep(0.3)
    browser.js(clear)
    browser.key("c")
    wait_screen(browser, CONTROLS, "controls")
    posted = browser.js("Module.tarvennaSound.posted")
    wait_for("more of the mix", lambda: browser.js("Module.tarvennaSound.posted") > posted + 4410)
    if browser.js(heard) != 0:
        raise Failure(f"with the sound off, the mix reached {browser.js(heard)}")
    browser.key("n")
    wait_for("the sound to come back", lambda: browser.js("Module.tarvennaSound.on") is True)
    browser.key("m")
    wait_for("the menu key to be heard", lambda: browser.js(heard) > 0)


def settings_kept(browser, url):
    """The settings outlast the visit: N on the menu is kept in the browser's storage, and the
    next visit starts with the sound off."""
    start(browser, url)
    if browser.js("Module._webSoundOn()") != 1:
        raise Failure("a first visit starts with the sound off")
    browser.key("n")
    wait_for("the sound to be switched off", lambda: browser.js("Module._webSoundOn()") == 0)
    wait_for("the settings to be stored", lambda: browser.js("Module.tarvennaKept === true"))
    start(browser, url)
    if browser.js("Module._webSoundOn()") != 0:
        raise Failure("the next visit forgot that the sound was switched off")


def two_tabs(browser, url):
    """Two tabs of the page at once, each switching its own setting: both are kept, the second
    tab's write taking the first's in rather than writing over it."""
    start(browser, url)
    other = browser.second_tab()
    try:
        start(other, url)
        browser.call("Page.bringToFront")  # a tab behind draws no frames, as a player's does not
        browser.key("n")
        wait_for("the first tab's sound off", lambda: browser.js("Module._webSoundOn()") == 0)
        wait_for("the first tab's settings stored", lambda: browser.js("Module.tarvennaKept === true"))
        other.call("Page.bringToFront")
        other.key("u")
        wait_for("the second tab's settings stored", lambda: other.js("Module.tarvennaKept === true"))
        if other.js("Module._webSoundOn()") != 1:
            raise Failure("the second tab's own sound switch changed")
    finally:
        other.close()
    browser.call("Page.bringToFront")
    start(browser, url)
    kept = browser.js("[Module._webSoundOn(), Module._webMusicOn()]")
    if kept != [0, 0]:
        raise Failure(f"after a reload sound and music are {kept}, not both off as the two tabs left them")


def escape_ends(browser, url):
    """Escape ends the game: the page says so, and Enter starts a new one."""
    start(browser, url)
    browser.key("Escape")
    text = wait_for("the page to say the game ended", browser.ended)
    if text != "The game ended.":
        raise Failure(f"the page says {text!r}")
    browser.page_shot("page-ended")
    browser.key("Enter")
    wait_for("the start question again", browser.box)


def e_ends(browser, url):
    """E on the menu ends the game as Escape does."""
    start(browser, url)
    browser.key("e")
    if wait_for("the page to say the game ended", browser.ended) != "The game ended.":
        raise Failure("the game ended with a failure")


def spoiled_picture(browser, url):
    """A picture the game cannot read gives its box, then ERROR's, and the game ends failed."""
    open_page(browser, url + "spoiled/")
    answer_question(browser, "n")
    boxes = []
    for _ in range(2):
        box = wait_for("a box about the picture", browser.box)
        boxes.append(box)
        if len(boxes) == 1:
            browser.page_shot("page-error")
        browser.key("Enter")
        wait_for(f"the box {box} to go", lambda: browser.box() != box)
    if boxes[-1] != ["ERROR", "Initialization Failed."] or "type 2 or type 10" not in boxes[0][1]:
        raise Failure(f"the boxes were {boxes}")
    text = wait_for("the page to say the game ended", browser.ended)
    if "status 1" not in text:
        raise Failure(f"the page says {text!r}")


def controller(browser, url):
    """A controller in the standard mapping plays as the SDL one does: Start plays, the stick
    steers and the south button strokes, and pulling the pad out lets go of what it held."""
    start(browser, url, before=FAKE_PAD)
    browser.js("testPad.connected = true")
    browser.js("testPad.buttons[9] = 1")  # Start: the menu's forward key, P
    wait_for("play", lambda: browser.state() == PLAYING)
    browser.js("testPad.buttons[9] = 0")
    x = browser.js("Module._webCraftX()")
    browser.js("testPad.axes[0] = 0.9; testPad.buttons[0] = 1")
    wait_for("the craft to move right", lambda: browser.js("Module._webCraftX()") > x + 20)
    if not (held(browser, "D") and held(browser, "W")):
        raise Failure("the stick and the south button hold no D and W")
    browser.js("testPad.connected = false")
    wait_for("the pad's keys to be let go", lambda: not held(browser, "D") and not held(browser, "W"))


def held(browser, letter):
    return browser.js(f"Module._webKeyHeld({ord(letter)})") == 1


def yes_full_screen(browser, url):
    """Yes to the start question, from the keyboard, asks for full screen inside its key; the
    menu then fills the screen."""
    open_page(browser, url)
    answer_question(browser, "y")
    wait_for("full screen", lambda: browser.js("document.fullscreenElement === document.getElementById('stage')"))
    wait_screen(browser, MENU, "the menu in full screen")


def focus_lost(browser, url):
    """A key held when the tab loses the focus is let go: its release goes elsewhere."""
    start(browser, url)
    browser.key("p")
    wait_for("play", lambda: browser.state() == PLAYING)
    browser.key("d", up=False)
    wait_for("D held", lambda: held(browser, "D"))
    browser.js("window.dispatchEvent(new FocusEvent('blur'))")
    wait_for("D let go", lambda: not held(browser, "D"))
    browser.key("d", down=False)


def from_the_zip(browser, url):
    """The zip beside the page, unpacked as a game site or a static host unpacks it, is the whole
    game: its files at its root, the same bytes as the page's, and the menu comes up from them."""
    import glob
    import zipfile
    page = browser.page
    zips = glob.glob(os.path.join(os.path.dirname(page), "tarvenna-web-*.zip"))
    if len(zips) != 1:
        raise Failure(f"not one zip beside the page: {zips}")
    folder = tempfile.mkdtemp(prefix="tarvenna-zip-")
    try:
        with zipfile.ZipFile(zips[0]) as archive:
            names = sorted(archive.namelist())
            if names != sorted(PAGE_FILES):
                raise Failure(f"the zip holds {names}, not the page's {sorted(PAGE_FILES)} at its root")
            archive.extractall(folder)
        for name in PAGE_FILES:
            if open(os.path.join(folder, name), "rb").read() != open(os.path.join(page, name), "rb").read():
                raise Failure(f"the zip's {name} is not the page's")
        server = serve(folder)
        try:
            start(browser, f"http://127.0.0.1:{server.server_address[1]}/")
        finally:
            server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---- the page around the game ----

def loading_screen_first(browser, url):
    """The loading screen is the page's own HTML and CSS: with no script run at all, the first
    paint shows the game's name over its picture, the bar at 0 % and a word about JavaScript."""
    browser.call("Emulation.setScriptExecutionDisabled", value=True)
    browser.open(url)
    wait_for("the page and its picture", lambda: browser.js(
        "document.readyState === 'complete' && document.getElementById('picture').naturalWidth > 0"))
    browser.page_shot("page-loading-without-scripts")
    for element in ("screen", "name", "picture", "progress", "percent"):
        if not browser.shown(element):
            raise Failure(f"without scripts the loading screen shows no #{element}")
    if browser.text("name") != "Tarvenna" or browser.text("percent") != "0 %":
        raise Failure(f"the loading screen says {browser.text('name')!r}, {browser.text('percent')!r}")
    if "needs JavaScript" not in browser.js("document.querySelector('noscript').textContent"):
        raise Failure("the page does not say it needs JavaScript")


def slow_first_visit(browser, url):
    """On a slow line the loading screen is up from the start, its percentage moves while the
    files come, and Play then starts the game: the question, and the menu."""
    browser.call("Network.enable")
    browser.call("Network.emulateNetworkConditions", offline=False, latency=40,
                 downloadThroughput=SLOW_LINE, uploadThroughput=SLOW_LINE)
    browser.open(url)
    wait_for("the loading screen", lambda: browser.shown("progress") and browser.shown("name"))
    seen = []
    end = time.monotonic() + SLOW_DEADLINE
    while not browser.shown("play"):
        if trouble(browser) or time.monotonic() > end:
            raise Failure(f"the page loaded no game on the slow line: {trouble(browser)}, seen {seen}")
        percent = int(browser.text("percent").rstrip(" %"))
        if not seen or percent != seen[-1]:
            seen.append(percent)
            if len(seen) == 3:
                browser.page_shot("page-loading")
        time.sleep(0.2)
    moving = [percent for percent in seen if 0 < percent < 100]
    print(f"slow line: the percentage went {seen[0]} .. {seen[-1]} through {len(moving)} steps between")
    if len(moving) < 2 or seen != sorted(seen):
        raise Failure(f"the percentage did not move up while the files came: {seen}")
    press_play(browser)
    answer_question(browser)
    browser.fit_canvas()
    wait_screen(browser, MENU, "the menu")


def first_visit_bytes(browser, url):
    """A whole first visit, to the menu, takes at most 4 MB from a server that sends the files
    as they lie."""
    start(browser, url)
    sent, asked = browser.server.sent, sorted(set(browser.server.asked))
    print(f"first visit: {sent} bytes for {', '.join(asked)}")
    if sent > FIRST_VISIT_MOST:
        raise Failure(f"a first visit took {sent} bytes (at most {FIRST_VISIT_MOST})")


FAULTS = [  # the file, what goes wrong with it, and what the page must say
    ("tarvenna.data", answer_404, "404"),
    ("tarvenna.data", cut_off, "failed or was cut"),
    ("tarvenna.wasm", truncated, "cut short"),
    ("tarvenna.js", dropped, "failed or was cut"),
]


def failed_file(browser, url):
    """A file that fails (refused, cut on the way, short on the server, no answer) is named in
    the page with what went wrong, and no question comes; once the file is back, Retry loads
    it without a reload and Play starts the game."""
    server = browser.server
    browser.call("Network.enable")
    browser.call("Network.setCacheDisabled", cacheDisabled=True)  # every visit asks the server
    for name, fault, said in FAULTS:
        what = f"{name} {fault.__name__}"
        with server.lock:
            server.faults[name] = fault
        browser.open(url)
        message = wait_for(f"the message about {what}", lambda: trouble(browser))
        if name not in message[0] or name not in message[1] or said not in message[1]:
            raise Failure(f"with {what} the page says {message}")
        browser.page_shot(f"page-{fault.__name__}")
        if browser.shown("play") or browser.box():
            raise Failure(f"with {what} the page still offers to play")
        with server.lock:
            server.faults.clear()
        browser.js("window.notReloaded = true")
        browser.click("retry")
        press_play(browser)
        if not browser.js("window.notReloaded === true"):
            raise Failure(f"Retry after {what} reloaded the page")
        answer_question(browser)
        wait_for("the menu", lambda: browser.state() == MENU)
        # The browser says so in its console when a fetch fails: that is the fault asked for.
        browser.js("0")
        browser.errors = [error for error in browser.errors if name not in error]


def no_webgl(browser, url):
    """Without WebGL the page says so and what to try, at once: no question, and none of the
    game's files fetched."""
    browser.open(url)
    message = wait_for("the message about WebGL", lambda: trouble(browser))
    browser.page_shot("page-no-webgl")
    if "WebGL" not in message[0] or "hardware acceleration" not in message[1] or "another browser" not in message[1]:
        raise Failure(f"without WebGL the page says {message}")
    if browser.box() or browser.shown("play"):
        raise Failure("without WebGL the page still offers to play")
    fetched = [name for name in browser.server.asked if name.startswith("tarvenna.")]
    if fetched:
        raise Failure(f"without WebGL the page still fetched {fetched}")


no_webgl.flags = ["--disable-webgl"]


def no_vector_code(browser, url):
    """A browser whose WebAssembly lacks the vector instructions the game is built with is told at
    once that it is too old, offered a reload rather than a retry that would fetch the same code
    again, and none of the game's files is fetched."""
    browser.open(url, "WebAssembly.validate = function () { return false; };")  # as such a browser answers
    message = wait_for("the message about the browser", lambda: trouble(browser))
    if "too old" not in message[0]:
        raise Failure(f"without vector instructions the page says {message}")
    if browser.text("retry") != "Reload":
        raise Failure(f"the message offers {browser.text('retry')!r}, not a reload")
    fetched = [name for name in browser.server.asked if name.startswith("tarvenna.")]
    if fetched or browser.shown("play"):
        raise Failure(f"without vector instructions the page still fetched {fetched} or offers to play")


def play_keys(browser, url):
    """Play answers Enter, Space and a tap as it does a click (the other cases click)."""
    for how in ("Enter", "Space", "tap"):
        if how == "tap":
            browser.call("Emulation.setTouchEmulationEnabled", enabled=True)
        open_page(browser, url, how=how)
        wait_for(f"the start question after Play by {how}", browser.box)
        if browser.js("Module.tarvennaPlayed") is not True:
            raise Failure(f"Play by {how} did not start the game")


# The settings file as the browser's storage holds it: what the next visit reads.
STORED_SETTINGS = """(async function () {
  for (const {name} of await indexedDB.databases()) {
    if (!name.includes("tarvenna")) continue;
    const db = await new Promise((done, failed) => {
      const request = indexedDB.open(name);
      request.onsuccess = () => done(request.result);
      request.onerror = failed;
    });
    const files = db.transaction("FILE_DATA").objectStore("FILE_DATA");
    const keys = await new Promise(done => { const request = files.getAllKeys(); request.onsuccess = () => done(request.result); });
    const key = keys.find(key => key.endsWith("/settings"));
    const file = key && await new Promise(done => { const request = files.get(key); request.onsuccess = () => done(request.result); });
    db.close();
    if (file) return new TextDecoder().decode(file.contents);
  }
  return "";
})()"""


def stored(browser, line):
    """Whether the settings the browser keeps for the next visit hold this line."""
    return line in browser.js(STORED_SETTINGS).splitlines()


# Put in the page before its scripts: while window.holdStores is a promise, a store into
# IndexedDB that writes is done but not said to be done until the promise is kept.
SLOW_STORES = """
const put = IDBObjectStore.prototype.put;
IDBObjectStore.prototype.put = function () {
  this.transaction.tarvennaWrote = true;
  return put.apply(this, arguments);
};
const transaction = IDBDatabase.prototype.transaction;
IDBDatabase.prototype.transaction = function () {
  const made = transaction.apply(this, arguments);
  Object.defineProperty(made, "oncomplete", {configurable: true, set(handler) {
    made.addEventListener("complete", function (event) {
      const hold = made.tarvennaWrote && window.holdStores;
      if (hold) hold.then(function () { handler(event); });
      else handler(event);
    });
  }});
  return made;
};
"""


def pressed(browser, element):
    return browser.js(f"document.getElementById('{element}').getAttribute('aria-pressed')") == "true"


def page_buttons(browser, url):
    """The page's own buttons: full screen is the browser's, of the stage, on and off; sound and
    music are the game's N and U, shown as they stand and kept in its settings; they are reached
    with Tab and pressed with Enter, and afterwards the keys are the game's again."""
    start(browser, url, before=SLOW_STORES)
    browser.click("full-screen")
    wait_for("full screen", lambda: browser.js("document.fullscreenElement === document.getElementById('stage')"))
    wait_for("the button to show full screen", lambda: pressed(browser, "full-screen"))
    browser.click("full-screen")
    wait_for("full screen to end", lambda: browser.js("document.fullscreenElement === null"))
    if browser.js("document.activeElement.id") != "canvas":
        raise Failure(f"after a click {browser.js('document.activeElement.id')!r} keeps the keys, not the game")

    browser.click("sound")
    wait_for("the sound off", lambda: browser.js("Module._webSoundOn()") == 0 and not pressed(browser, "sound"))
    browser.key("n")
    wait_for("N to turn it back on, and the button to show it", lambda: pressed(browser, "sound"))

    for _ in range(3):  # full screen, sound, music: Tab reaches them from the game, which never sees it
        browser.key("Tab", up=False)
        if held(browser, "\t"):
            raise Failure("the game saw Tab")
        browser.key("Tab", down=False)
    if browser.js("document.activeElement.id") != "music":
        raise Failure(f"three Tabs reached {browser.js('document.activeElement.id')!r}, not the music button")
    browser.key("Enter")
    wait_for("the music off", lambda: browser.js("Module._webMusicOn()") == 0 and not pressed(browser, "music"))
    wait_for("the music off in the stored settings", lambda: stored(browser, "music = off"))

    # A button pressed while the game's store of its settings is still under way (held up here,
    # as a slow disk holds it) is stored after it, not taken for stored with it.
    browser.js("window.holdStores = new Promise(letGo => { window.letStoresGo = letGo; }), 0")
    browser.key("n")
    wait_for("the game storing the sound off", lambda: browser.js("Module.tarvennaStoring === true"))
    browser.click("music")
    browser.js("window.holdStores = null; letStoresGo()")
    wait_for("both switches in the stored settings", lambda: stored(browser, "sound = off") and stored(browser, "music = on"))

    browser.key("p")
    wait_for("play, the key the game's again", lambda: browser.state() == PLAYING)
    browser.key("Space")
    time.sleep(0.3)
    if browser.js("Module._webMusicOn()") != 1:
        raise Failure("Space in play pressed the music button again")
    start(browser, url)
    kept = browser.js("[Module._webSoundOn(), Module._webMusicOn()]")
    if kept != [0, 1]:
        raise Failure(f"after a reload sound and music are {kept}, not off and on as N and the buttons left them")


def turn_the_phone(browser, url):
    """Held upright, a phone-sized page asks for the phone to be turned; sideways it does not."""
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True)
    for width, height, asks in ((375, 667, True), (667, 375, False)):
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=2, mobile=True)
        browser.open(url)
        wait_for("the page", lambda: browser.js("document.readyState === 'complete'"))
        if browser.shown("turn") != asks:
            raise Failure(f"at {width} x {height} the line to turn the phone is {'missing' if asks else 'shown'}")
        if asks:
            browser.page_shot("page-portrait")


CASES = [question_and_menu, yes_full_screen, screens, held_key_moves, full_screen_toggle, focus_lost, sound_switch,
         settings_kept, two_tabs, escape_ends, e_ends, spoiled_picture, controller, from_the_zip,
         loading_screen_first, slow_first_visit, first_visit_bytes, failed_file, no_webgl, no_vector_code, play_keys,
         page_buttons, turn_the_phone]


# ---- the start, timed ----

# Put in the page before its scripts: the answer's key, by the event's own clock, and the first
# frame the game presents after it (the browser's frame after its first swap), on the same clock.
START_CLOCK = """
window.tarvennaStart = {};
addEventListener("keydown", function (event) {
  if (!tarvennaStart.answer && !document.getElementById("box").hidden) tarvennaStart.answer = event.timeStamp;
}, true);
Object.defineProperty(window, "Module", {configurable: true, get() { return this.tarvennaModule; }, set(module) {
  this.tarvennaModule = module;
  if (!module || "tarvennaFrames" in module) return;
  let frames = 0;
  Object.defineProperty(module, "tarvennaFrames", {get() { return frames; }, set(count) {
    frames = count;
    if (count === 1) requestAnimationFrame(function () { tarvennaStart.first = performance.now(); });
  }});
}});
"""


def time_start(page, rounds):
    """The answer to the start question to the first menu frame, in fresh visits, in ms."""
    server = serve(page)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    times = []
    try:
        for _ in range(rounds):
            browser = Browser()
            try:
                browser.open(url, START_CLOCK)
                press_play(browser)
                wait_for("the start question", browser.box)
                browser.key("n")
                first = wait_for("the first menu frame", lambda: browser.js("tarvennaStart.first"))
                times.append(first - browser.js("tarvennaStart.answer"))
                if browser.state() != MENU:
                    raise Failure(f"the first frame is not the menu's (state {browser.state()})")
            finally:
                browser.close()
            print(f"answer to the first menu frame: {times[-1]:.1f} ms", flush=True)
    finally:
        server.shutdown()
    print(f"median of {rounds}: {statistics.median(times):.1f} ms (load {os.getloadavg()[0]:.1f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--page", default=os.path.join(REPO, "build-web", "page"))
    parser.add_argument("--shots", help="a folder for pictures of the page")
    parser.add_argument("--time-start", type=int, metavar="ROUNDS", help="times the start instead")
    args = parser.parse_args()
    if args.time_start:
        time_start(args.page, args.time_start)
        return 0
    cases = {case.__name__: case for case in CASES}
    if args.list:
        print("\n".join(cases))
        return 0
    if args.case not in cases:
        parser.error(f"a case: {', '.join(cases)}")
    return run_case(cases[args.case], args.page, args.shots)


def run_case(case, page, shots):
    """One case against the page served from its folder, in a browser of its own: 0 if it passed."""
    if not os.path.exists(os.path.join(page, "tarvenna.wasm")):
        print(f"FAIL: no page in {page}: tools/make-web.sh builds it")
        return 1
    server = serve(page)
    url = f"http://127.0.0.1:{server.server_address[1]}/"
    browser = None
    try:
        browser = Browser(shots, getattr(case, "flags", ()))
        browser.page, browser.server = page, server
        case(browser, url)
        browser.js("0")  # the events that came since the last call
        if browser.errors:
            raise Failure("the page reported errors:\n  " + "\n  ".join(browser.errors))
    except Failure as failure:
        print(f"FAIL: {case.__name__}: {failure}")
        if browser and browser.errors:
            print("  the page said:\n  " + "\n  ".join(browser.errors))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if browser:
            browser.close()
        server.shutdown()
    print(f"PASS: {case.__name__}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
