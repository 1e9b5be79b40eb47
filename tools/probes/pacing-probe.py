#!/usr/bin/python3
# pacing-probe.py -- what the game's frames and start cost beside the peer's (Chromium B.S.U.), in one interleaved run
#
#   tools/probes/pacing-probe.py [--binary PATH] [--rounds N] [--settle S] [--measure S] [--answer-after S]
#                                [--peer PATH | --no-peer] [--bare PATH | --no-floors]
#
# First one unmeasured start of each game (it warms the page cache and Mesa's shader cache, as a
# player's every start after their first finds them), then rounds of ours, peer, ours, peer...,
# each game alone on a private Xvfb of its own, so that whatever else the machine does falls on
# both alike. Each run:
#
#   start      Ours: exec to the start question's box mapped, plus the answer to the first
#              present of the menu window; the time the box waited for its answer is left out,
#              since a player takes as long as they like. The peer asks nothing: exec to its first
#              present. Exec is the probe's clock just before it spawns the game (fork and exec
#              included); "mapped" is when the probe, listening on the root window, reads the
#              MapNotify; the answer is Escape (No: windowed) typed with XTest the moment the box
#              is seen (or --answer-after seconds later, as a player who reads the question
#              answers: what the game does while the box is up then no longer shows in the
#              start), timed once the server has taken the release; a present ends when
#              SDL_GL_SwapWindow returns. A start counts to the first present that shows a
#              picture (half the sampled points not black), which on both games is the first.
#   menu       --settle seconds at the menu, then --measure seconds untouched.
#   play       Ours: P at the menu; the peer: Return. Then --settle and --measure seconds with a
#              direction key held (the other one every second) and "up" tapped twice a second,
#              so that the craft moves all along. At its end, each game's proportional set size
#              (Pss of /proc/PID/smaps_rollup): its memory, the pages it shares counted in part.
#   floors     Unless --no-floors, each round also starts ours with --windowed and the start's
#              floor, a bare SDL2 program that presents one cleared frame in the game's first
#              window (bench/bare_window.cpp, built by tools/run-benchmarks.sh), each timed from
#              exec to its first present (ours: the first that shows a picture), and ends them.
#              After the rounds, the frame's floor: the benchmark busyFrame (bench/frame_bench.cpp),
#              a busy frame of play against the same frame's quads submitted plainly, in the same
#              iterations on SDL's offscreen driver, its median over --frame-repetitions.
#
# CPU-seconds per second are the game process's utime + stime (/proc/PID/stat, all its threads)
# over the measured window, divided by its length; the X server's are shown beside them, as it
# does part of the work of every present. Frame intervals are the gaps between the presents inside
# the window: ours from the game's --present-log, the peer's from a shim the probe compiles with
# cc and LD_PRELOADs, which notes the end of every SDL_GL_SwapWindow (or glXSwapBuffers, for a
# peer that calls it directly) with one write() each. The shim looks at the first frames'
# pictures of both games (it finishes the frame, reads the back buffer and leaves the read-back's
# time out of the present's); in ours it stops there. The summary's figures are the medians of
# the rounds'; the frame intervals' median, p99 and max are over all the rounds' intervals.
import argparse
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import Xlib.X as X
import Xlib.Xatom as Xatom
import Xlib.XK as XK
import Xlib.display
import Xlib.error
from Xlib.ext import xtest

# The repository's root: the first folder above this file that holds the end-to-end harness, so
# that the probe keeps working wherever in tools/ it is kept.
REPO = os.path.dirname(os.path.abspath(__file__))
while not os.path.exists(os.path.join(REPO, "tests", "e2e", "harness.py")) and os.path.dirname(REPO) != REPO:
    REPO = os.path.dirname(REPO)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from e2e import DATA, FIRST_CAPTION, MATCH, QUESTION  # noqa: E402
from harness import Display, Failure, read_stat, ready_to_probe  # noqa: E402
from pictures import MENU_BUTTONS, screen_match  # noqa: E402

PEER = "/usr/games/chromium-bsu"
PEER_PACKAGE = "chromium-bsu"
PEER_ARGUMENTS = ["-w", "-v", "2"]  # windowed, 800 x 600: ours' first window
UNKNOWN_REFRESH_HZ = 60             # what the game takes a display that does not say to refresh at
DEADLINE = 30.0                     # seconds any one step may take
LIT_PER_MILLE = 500                 # a frame with this share of sampled points not black shows a picture
GOAL_P99_SHARE = 0.10               # the p99 frame interval within this share of the refresh interval
GOAL_START_OVER_FLOOR = 1.3         # --windowed exec to first present at most this times the bare window's
GOAL_PSS = 1.0                      # PSS after play at most this times the peer's
BARE = os.path.join(REPO, "build-bench", "bench", "tarvenna_bare_window")
BENCH = os.path.join(REPO, "build-bench", "bench", "tarvenna_bench")
GOAL_FRAME_OVER_FLOOR = 1.05        # a frame of play at most this times its floor


def frame_floor(repetitions):
    """(frame ms, floor ms, frame/floor) as the median of busyFrame's repetitions, or (None, why)."""
    if not os.path.exists(BENCH):
        return None, f"{BENCH} is not built (tools/run-benchmarks.sh builds it)"
    result = subprocess.run([BENCH, "--benchmark_filter=^busyFrame/", f"--benchmark_repetitions={repetitions}",
                             "--benchmark_format=json"], cwd=REPO, capture_output=True, text=True,
                            env=dict(os.environ, SDL_VIDEODRIVER="offscreen"))
    try:
        runs = [run for run in json.loads(result.stdout)["benchmarks"] if run.get("run_type") == "iteration"]
    except (ValueError, KeyError):
        return None, "the benchmark did not run: " + result.stderr.strip()[-200:]
    if not runs:
        return None, "the benchmark gave no figures"
    return tuple(statistics.median(run[key] for run in runs) for key in ("frame_us", "floor_us", "frame/floor")), None

# Notes when each present ended. With PRESENT_SHIM_ALL unset it notes only the first presents, up
# to the first that shows a picture, and then does nothing but pass the call on.
SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int out = -2, every, looking = 1;
static __thread int inSdlSwap;

static long long now(void) {
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return (long long)at.tv_sec * 1000000000LL + at.tv_nsec;
}

static void record(long long at, int lit) {
    if (out == -2) {
        const char* path = getenv("PRESENT_SHIM_LOG");
        every = getenv("PRESENT_SHIM_ALL") != NULL;
        out = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (out < 0) return;
    char line[48];
    int n = snprintf(line, sizeof line, "%lld %d\n", at, lit);
    if (write(out, line, n) != n) out = -1;
}

/* The share, per mille, of a grid of points of the frame about to be presented that are not
   black, read from the back buffer (the front one reads black under GLX's software path). */
static int litShare(void) {
    void (*getIntegerv)(unsigned, int*) = (void (*)(unsigned, int*))dlsym(RTLD_DEFAULT, "glGetIntegerv");
    void (*readBuffer)(unsigned) = (void (*)(unsigned))dlsym(RTLD_DEFAULT, "glReadBuffer");
    void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) =
        (void (*)(int, int, int, int, unsigned, unsigned, void*))dlsym(RTLD_DEFAULT, "glReadPixels");
    if (!getIntegerv || !readBuffer || !readPixels) return -1;
    int viewport[4], was;
    getIntegerv(0x0BA2 /* GL_VIEWPORT */, viewport);
    getIntegerv(0x0C02 /* GL_READ_BUFFER */, &was);
    if (viewport[2] <= 0 || viewport[3] <= 0) return 0;
    unsigned char* pixels = malloc((size_t)viewport[2] * viewport[3] * 4);
    if (!pixels) return -1;
    readBuffer(0x0405 /* GL_BACK */);
    readPixels(viewport[0], viewport[1], viewport[2], viewport[3], 0x1908 /* GL_RGBA */, 0x1401, pixels);
    readBuffer((unsigned)was);
    int lit = 0, total = 0;
    for (int gy = 0; gy < 24; gy++)
        for (int gx = 0; gx < 32; gx++) {
            const unsigned char* p = pixels + 4 * ((size_t)(viewport[3] * (2 * gy + 1) / 48) * viewport[2] +
                                                   viewport[2] * (2 * gx + 1) / 64);
            total++;
            lit += p[0] > 16 || p[1] > 16 || p[2] > 16;
        }
    free(pixels);
    return lit * 1000 / total;
}

/* Before a swap, while the first picture is looked for: the frame is finished first, as the swap
   would finish it, so that the time the read-back takes, which the present's time leaves out, is
   the copy alone. */
static int lit, checked;
static long long lookedFor;

static void beforeSwap(void) {
    checked = looking;
    if (!checked) return;
    void (*finish)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "glFinish");
    if (finish) finish();
    long long began = now();
    lit = litShare();
    lookedFor = now() - began;
    if (lit >= LIT_PER_MILLE) looking = 0;
}

static void afterSwap(void) {
    if (checked) record(now() - lookedFor, lit);
    else if (every) record(now(), -1);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    inSdlSwap = 1;
    beforeSwap();
    real(window);
    afterSwap();
    inSdlSwap = 0;
}

void glXSwapBuffers(void* display, unsigned long drawable) {
    static void (*real)(void*, unsigned long);
    if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (inSdlSwap) {
        real(display, drawable);
        return;
    }
    beforeSwap();
    real(display, drawable);
    afterSwap();
}
"""


def build_shim(folder):
    """The shim as a shared object in folder; None, saying why, when there is no C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        return None, "no C compiler (cc; the Debian package gcc) to build the present-timing shim"
    source = os.path.join(folder, "present_shim.c")
    with open(source, "w") as file:
        file.write(SHIM.replace("LIT_PER_MILLE", str(LIT_PER_MILLE)))
    shim = os.path.join(folder, "present_shim.so")
    result = subprocess.run([compiler, "-O2", "-shared", "-fPIC", "-o", shim, source, "-ldl"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        return None, "the present-timing shim did not build: " + result.stderr.strip()[-300:]
    return shim, None


def read_shim_log(path):
    """[(time ns, lit per mille or -1)] of what the shim has written so far."""
    try:
        with open(path) as file:
            lines = file.read().splitlines()
    except OSError:
        return []
    notes = []
    for line in lines:
        parts = line.split()
        if len(parts) == 2:
            notes.append((int(parts[0]), int(parts[1])))
    return notes


def read_present_log(path):
    try:
        with open(path) as file:
            return [int(line) for line in file if line.strip()]
    except OSError:
        return []


def cpu_ticks(pid):
    """utime + stime of a process, all its threads, in seconds; None once it has gone."""
    stat = read_stat(f"/proc/{pid}/stat")
    if not stat:
        return None
    return (int(stat[1][11]) + int(stat[1][12])) / os.sysconf("SC_CLK_TCK")


def pss_mb(pid, field="Pss"):
    """A proportional set size of a process now, in MB (all of it, or Pss_Anon: its heap, stacks and
    zeroed data, which no other process shares); None once it has gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as file:
            for line in file:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def peak_memory_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as file:
            for line in file:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def machine_busy():
    """(busy, total) jiffies of all CPUs so far, from /proc/stat."""
    with open("/proc/stat") as file:
        fields = [int(value) for value in file.readline().split()[1:]]
    idle = fields[3] + fields[4]
    return sum(fields) - idle, sum(fields)


class Screen:
    """A connection to a private X server that sees every top-level window mapped, when it is
    mapped, and types on the keyboard with XTest."""

    def __init__(self, name):
        self.x = Xlib.display.Display(name)
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.x.sync()
        self.maps = []  # (time ns it was seen, window)

    def refresh_hz(self):
        """The current mode's refresh rate, or 0 where the server does not say (Xvfb does not)."""
        try:
            resources = self.root.xrandr_get_screen_resources()
            info = self.root.xrandr_get_screen_info()
        except (AttributeError, Xlib.error.XError):
            return 0
        size = info.sizes[info.size_id] if info.sizes else None
        for mode in resources.modes:
            if size and (mode.width, mode.height) == (size["width_in_pixels"], size["height_in_pixels"]) \
                    and mode.dot_clock and mode.h_total and mode.v_total:
                return mode.dot_clock / (mode.h_total * mode.v_total)
        return info.rate or 0

    def pump(self, timeout):
        ready, _, _ = select.select([self.x.fileno()], [], [], timeout)
        seen = time.monotonic_ns()
        while self.x.pending_events():
            event = self.x.next_event()
            if event.type == X.MapNotify:
                self.maps.append((seen, event.window))

    def name_of(self, window):
        """WM_NAME of any type: SDL sets it as UTF8_STRING, which get_wm_name does not take."""
        try:
            name = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except Xlib.error.XError:
            return ""
        value = name.value if name else b""
        return value.decode(errors="replace") if isinstance(value, bytes) else str(value)

    def wait_mapped(self, caption, process, deadline=DEADLINE):
        """(window, time ns it was seen mapped) of the first window with this caption."""
        end = time.monotonic() + deadline
        looked = 0
        while True:
            for seen, window in self.maps[looked:]:
                if self.name_of(window) == caption:
                    return window, seen
            looked = len(self.maps)
            if process.poll() is not None:
                raise Failure(f'the game ended (exit code {process.returncode}) before a window named "{caption}"')
            if time.monotonic() > end:
                raise Failure(f'no window named "{caption}" in {deadline:g} s')
            self.pump(0.05)

    def focus(self, window):
        self.x.set_input_focus(window, X.RevertToParent, X.CurrentTime)
        self.x.sync()

    def key(self, name, down):
        code = self.x.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.x, X.KeyPress if down else X.KeyRelease, code)
        self.x.sync()

    def tap(self, name, held=0.0):
        """A press and its release. A game that reads the keys' state once a frame, rather than
        their events, needs the key held for a frame or more to see it."""
        self.key(name, True)
        if held:
            time.sleep(held)
        self.key(name, False)

    def close(self):
        self.x.close()


class Run:
    def __init__(self, who, number):
        self.who, self.number = who, number
        self.box = None           # ms, exec to the box mapped (ours)
        self.box_wait = None      # ms the box waited for its answer (ours)
        self.after_answer = None  # ms, the answer to the first present showing a picture (ours)
        self.start = None         # ms, what counts as the start (see the top of this file)
        self.black_presents = 0   # presents before the first that showed a picture
        self.phases = {}          # "menu"/"play" -> dict of figures
        self.peak_mb = None
        self.pss_mb = None
        self.anon_mb = None
        self.note = ""
        self.failure = None


def intervals_in(times, begin, end):
    inside = [t for t in times if begin <= t <= end]
    return [(b - a) / 1e6 for a, b in zip(inside, inside[1:])]


def percentile(values, share):
    """The nearest-rank percentile of a sorted list."""
    if not values:
        return None
    rank = max(1, -(-len(values) * share // 1))
    return values[int(rank) - 1]


class Probe:
    def __init__(self, args, shim, shader_cache):
        self.args = args
        self.shim = shim
        self.shader_cache = shader_cache
        self.runs = []
        self.refresh_hz = None
        self.refresh_said = None

    def measure(self, run, phase, process, xserver, keys=None):
        """CPU and presents of one phase: --settle seconds, then --measure seconds timed."""
        args = self.args
        began = time.monotonic()
        hold, tapping = None, False

        def act(now):  # a key's state is sent when it changes, never again while it holds
            nonlocal hold, tapping
            if not keys:
                return
            held, tapped = keys
            want = held[int(now - began) % len(held)]
            if want != hold:
                if hold:
                    self.screen.key(hold, False)
                self.screen.key(want, True)
                hold = want
            down = int((now - began) * 4) % 2 == 0  # a quarter of a second down, one up
            if down != tapping:
                self.screen.key(tapped, down)
                tapping = down

        def wait_until(moment):
            while time.monotonic() < moment:
                if process.poll() is not None:
                    raise Failure(f"the game ended (exit code {process.returncode}) during the {phase}")
                act(time.monotonic())
                time.sleep(min(0.05, max(0.0, moment - time.monotonic())))

        wait_until(began + args.settle)
        cpu0, x0, t0 = cpu_ticks(process.pid), cpu_ticks(xserver.pid), time.monotonic_ns()
        wait_until(began + args.settle + args.measure)
        cpu1, x1, t1 = cpu_ticks(process.pid), cpu_ticks(xserver.pid), time.monotonic_ns()
        if hold:
            self.screen.key(hold, False)
        if tapping:
            self.screen.key(keys[1], False)
        seconds = (t1 - t0) / 1e9
        run.phases[phase] = {"cpu": (cpu1 - cpu0) / seconds, "x": (x1 - x0) / seconds, "window": (t0, t1)}

    def one(self, who, number, warm_up=False):
        """One start, and unless warm_up its menu and play; warm-up starts are not counted."""
        run = Run(who, number)
        args = self.args
        display = Display()
        home = tempfile.mkdtemp(prefix="pacing-probe-home-")  # the same fresh settings every run
        present_log = os.path.join(home, "presents")
        shim_log = os.path.join(home, "shim")
        # Mesa keeps the shaders it compiled in a cache (under the user's home by default, found
        # through the password file, not $HOME); a folder of the probe's own, warmed by the warm-up
        # starts, holds both games' as a player's cache does after their first start.
        env = dict(display.env, HOME=home, MESA_SHADER_CACHE_DIR=self.shader_cache)
        if who == "ours":
            command = [args.binary, "--data", DATA, "--present-log", present_log]
        elif who == "windowed":
            command = [args.binary, "--windowed", "--data", DATA]
        elif who == "bare":
            command = [args.bare]
        else:
            command = [args.peer, *PEER_ARGUMENTS]
        if self.shim:
            env.update(LD_PRELOAD=self.shim, PRESENT_SHIM_LOG=shim_log)
            if who in ("peer", "bare"):
                env["PRESENT_SHIM_ALL"] = "1"
        process = None
        output = None
        self.screen = Screen(display.name)
        try:
            if self.refresh_hz is None:
                said = self.screen.refresh_hz()
                self.refresh_said = said > 0
                self.refresh_hz = said if said > 0 else UNKNOWN_REFRESH_HZ
            output = open(os.path.join(home, "output"), "w")
            launched = time.monotonic_ns()
            process = subprocess.Popen(command, cwd=REPO, env=env, stdout=output, stderr=subprocess.STDOUT,
                                       process_group=0)
            if who == "ours":
                box, seen = self.screen.wait_mapped(QUESTION, process)
                time.sleep(args.answer_after)
                self.screen.focus(box)
                self.screen.tap("Escape")
                answered = time.monotonic_ns()
                run.box = (seen - launched) / 1e6
                run.box_wait = (answered - seen) / 1e6
                since = answered
            else:
                since = launched
            caption = {"ours": FIRST_CAPTION, "windowed": FIRST_CAPTION, "bare": "Bare window"}.get(who, "Chromium B.S.U.")
            window, _ = self.screen.wait_mapped(caption, process)

            def first_picture():  # the bare window's one frame is black: its first present counts
                notes = read_shim_log(shim_log)
                return next(((i, at) for i, (at, lit) in enumerate(notes) if lit >= LIT_PER_MILLE or who == "bare"),
                            None)
            end = time.monotonic() + DEADLINE
            shown = None
            while self.shim and shown is None:
                shown = first_picture()
                if process.poll() is not None:
                    raise Failure(f"the game ended (exit code {process.returncode}) before showing a picture")
                if time.monotonic() > end:
                    raise Failure("no present showed a picture")
                time.sleep(0.02)
            self.screen.focus(window)
            if warm_up:
                return None
            if who in ("windowed", "bare"):  # the start alone
                run.black_presents, first = shown
                run.start = run.after_answer = (first - since) / 1e6
                process.send_signal(signal.SIGTERM)
                process.wait(DEADLINE)
                return self.keep(run)

            if who == "ours":
                times_of = lambda: read_present_log(present_log)  # noqa: E731 (read after the end)
                keys = (("d", "a"), "w")
            else:
                times_of = lambda: [at for at, _ in read_shim_log(shim_log)]  # noqa: E731
                keys = (("Right", "Left"), "Up")
            self.measure(run, "menu", process, display.process)
            self.screen.focus(window)
            self.screen.tap("p" if who == "ours" else "Return", held=0.1)
            self.measure(run, "play", process, display.process, keys)
            if who == "ours":
                capture = display.capture(hex(window.id))
                if capture and screen_match(capture, DATA, "menu.tga", MENU_BUTTONS) >= MATCH:
                    run.note = "the play had ended by the end of its window (the menu was back)"
            run.peak_mb = peak_memory_mb(process.pid)
            run.pss_mb = pss_mb(process.pid)
            run.anon_mb = pss_mb(process.pid, "Pss_Anon")
            process.send_signal(signal.SIGTERM)  # ours ends cleanly on it, and writes its present log
            try:
                process.wait(DEADLINE)
            except subprocess.TimeoutExpired:
                raise Failure("the game did not end on SIGTERM")

            times = times_of()
            if not times:
                raise Failure("no presents were logged")
            # The shim's time of the first picture: ours' own log notes its first present after
            # the shim's read-back of it.
            if self.shim:
                run.black_presents, first = first_picture()
            else:
                first = times[0]
            run.after_answer = (first - since) / 1e6
            run.start = run.after_answer + (run.box if who == "ours" else 0)
            for phase in run.phases.values():
                t0, t1 = phase["window"]
                gaps = intervals_in(times, t0, t1)
                phase["gaps"] = gaps
                phase["fps"] = len([t for t in times if t0 <= t <= t1]) / ((t1 - t0) / 1e9)
                phase["frame_ms"] = phase["cpu"] / phase["fps"] * 1000 if phase["fps"] else None
        except Failure as failure:
            run.failure = str(failure)
        finally:
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
            if output is not None:
                output.close()
            self.screen.close()
            display.stop()
            shutil.rmtree(home, ignore_errors=True)
        if warm_up:
            if run.failure:
                print(f"warm-up {who}: FAILED: {run.failure}", flush=True)
            return run
        return self.keep(run)

    def keep(self, run):
        if run not in self.runs:
            self.runs.append(run)
            print(self.line(run), flush=True)
        return run

    @staticmethod
    def line(run):
        head = f"round {run.number} {run.who:8s}:"
        if run.failure:
            return f"{head} FAILED: {run.failure}"
        if run.who in ("windowed", "bare"):
            return f"{head} start {run.start:5.0f} ms = exec to first present"
        if run.who == "ours":
            start = (f"start {run.start:5.0f} ms = box {run.box:4.0f} + answer to menu {run.after_answer:4.0f}"
                     f" (box waited {run.box_wait:.0f})")
        else:
            start = f"start {run.start:5.0f} ms = exec to first picture" + " " * 19
        parts = [start] + ([f"PSS {run.pss_mb:.1f} MB (anonymous {run.anon_mb:.1f})"] if run.pss_mb else [])
        for name, phase in run.phases.items():
            p99 = percentile(sorted(phase["gaps"]), 0.99)
            parts.append(f"{name} {phase['cpu']:.3f} CPU-s/s (X {phase['x']:.3f}) {phase['fps']:5.1f} fps "
                         + (f"p99 {p99:5.1f} ms" if p99 is not None else "no intervals"))
        if run.black_presents:
            parts.append(f"{run.black_presents} black presents first")
        return f"{head} " + "; ".join(parts) + (f"; {run.note}" if run.note else "")

    def figures(self, who):
        runs = [run for run in self.runs if run.who == who and not run.failure]
        if not runs:
            return None

        def median(values):
            values = [value for value in values if value is not None]
            return statistics.median(values) if values else None
        result = {"runs": len(runs), "start": median(run.start for run in runs),
                  "peak_mb": median(run.peak_mb for run in runs), "pss_mb": median(run.pss_mb for run in runs),
                  "anon_mb": median(run.anon_mb for run in runs)}
        if who in ("windowed", "bare"):
            return result
        if who == "ours":
            result["box"] = median(run.box for run in runs)
            result["after_answer"] = median(run.after_answer for run in runs)
            result["box_wait"] = median(run.box_wait for run in runs)
        for phase in ("menu", "play"):
            gaps = sorted(gap for run in runs for gap in run.phases[phase]["gaps"])
            result[phase] = {
                "cpu": median(run.phases[phase]["cpu"] for run in runs),
                "x": median(run.phases[phase]["x"] for run in runs),
                "fps": median(run.phases[phase]["fps"] for run in runs),
                "frame_ms": median(run.phases[phase]["frame_ms"] for run in runs),
                "median": statistics.median(gaps) if gaps else None,
                "p99": percentile(gaps, 0.99), "max": gaps[-1] if gaps else None, "count": len(gaps)}
        return result

    def report(self, began, load_before, busy_before, peer_note, frame=None):
        args = self.args
        ours, peer = self.figures("ours"), self.figures("peer")
        windowed, bare = self.figures("windowed"), self.figures("bare")
        busy_after = machine_busy()
        busy = (busy_after[0] - busy_before[0]) / max(1, busy_after[1] - busy_before[1]) * os.cpu_count()
        load_after = os.getloadavg()
        interval = 1000 / self.refresh_hz
        said = "as the server says" if self.refresh_said else \
            f"the X server gives no rate; {UNKNOWN_REFRESH_HZ} Hz, as the game takes it then"
        print()
        print(f"{len(self.runs)} runs in {time.monotonic() - began:.0f} s; nproc {len(os.sched_getaffinity(0))} "
              f"of {os.cpu_count()} CPUs; load average {' '.join(f'{v:.2f}' for v in load_before)} at the start, "
              f"{' '.join(f'{v:.2f}' for v in load_after)} at the end; the machine's CPUs were busy {busy:.1f} "
              f"cores' worth on average over the run (/proc/stat, these runs included)")
        print(f"refresh interval {interval:.2f} ms ({said}); settle {args.settle:g} s, measured {args.measure:g} s "
              f"a phase; figures are medians of the rounds, frame intervals pooled over them")
        print("the start question answered " + (f"{args.answer_after:g} s after it was seen" if args.answer_after
                                                else "the moment it was seen"))
        if peer is None:
            print(peer_note if peer_note.startswith("peer") else f"peer: {peer_note}")
        if ours is None:
            print("ours: every run failed")
            return 1

        def ms(value):
            return "-" if value is None else f"{value:.1f}"

        def number(value, digits=3):
            return "-" if value is None else f"{value:.{digits}f}"
        rows = []  # figure, ours, peer, ratio, goal, verdict

        def row(figure, mine, theirs, goal="", verdict=None, digits=3, ratio=True):
            numbers = isinstance(mine, (int, float)) and isinstance(theirs, (int, float)) and theirs
            ratio = mine / theirs if ratio and numbers else None
            text = lambda v: v if isinstance(v, str) else number(v, digits)  # noqa: E731
            shown = "" if verdict is None else ("met" if verdict else "MISSED")
            rows.append((figure, text(mine), text(theirs) if peer else "-",
                         "-" if ratio is None else f"{ratio:.2f}", goal, shown))
        for phase in ("menu", "play"):
            mine, theirs = ours[phase], peer[phase] if peer else None
            cpu_t = theirs["cpu"] if theirs else None
            row(f"CPU-s/s, {phase}", mine["cpu"], cpu_t, "ours <= peer" if peer else "",
                (mine["cpu"] <= cpu_t) if peer else None)
            row(f"  X server CPU-s/s, {phase}", mine["x"], theirs["x"] if theirs else None)
            row(f"  frames per second, {phase}", mine["fps"], theirs["fps"] if theirs else None, digits=1)
            # Its goal is against a plain program drawing the same frame: bench/frame_bench.cpp's
            # busyFrameAgainstFloor; the peer's draws another game's frame.
            row(f"  CPU per frame, {phase} (ms)", mine["frame_ms"], theirs["frame_ms"] if theirs else None, digits=2)
            row(f"  frame interval median / p99 / max, {phase} (ms)",
                f"{ms(mine['median'])} / {ms(mine['p99'])} / {ms(mine['max'])}",
                f"{ms(theirs['median'])} / {ms(theirs['p99'])} / {ms(theirs['max'])}" if theirs else "-")
            share = mine["p99"] / interval if mine["p99"] else None
            their_share = theirs["p99"] / interval if theirs and theirs["p99"] else None
            row(f"  p99 / refresh interval, {phase}", share, their_share,
                f"ours within {1 - GOAL_P99_SHARE:g}..{1 + GOAL_P99_SHARE:g}",
                share is not None and abs(share - 1) <= GOAL_P99_SHARE, digits=2, ratio=False)
        # The start's goal is against its floor, the bare window, below; the peer's is shown beside.
        row("start with the question (ms)", ours["start"], peer["start"] if peer else None, digits=0)
        row("  ours: exec to box + answer to first menu present (ms)",
            f"{ours['box']:.0f} + {ours['after_answer']:.0f}", "-")
        row("  ours: the box's wait for its answer, left out (ms)", ours["box_wait"], "-", digits=0)
        if windowed and bare:
            rows.append(("start, --windowed, exec to first present (ms): ours over the bare window",
                         f"{windowed['start']:.0f}", f"{bare['start']:.0f}", f"{windowed['start'] / bare['start']:.2f}",
                         f"ours/floor <= {GOAL_START_OVER_FLOOR:g}",
                         "met" if windowed["start"] <= GOAL_START_OVER_FLOOR * bare["start"] else "MISSED"))
        if frame:
            frame_us, floor_us, ratio = frame
            rows.append((f"frame of play, presented (ms; busyFrame, median of {args.frame_repetitions}): "
                         "ours over its floor", f"{frame_us / 1000:.2f}", f"{floor_us / 1000:.2f}", f"{ratio:.2f}",
                         f"ours/floor <= {GOAL_FRAME_OVER_FLOOR:g}", "met" if ratio <= GOAL_FRAME_OVER_FLOOR else "MISSED"))
        played = args.settle + args.measure
        row(f"PSS after {played:g} s of play (MB)", ours["pss_mb"], peer["pss_mb"] if peer else None,
            f"ours/peer <= {GOAL_PSS:g}" if peer else "",
            (ours["pss_mb"] <= GOAL_PSS * peer["pss_mb"]) if peer and ours["pss_mb"] and peer["pss_mb"] else None,
            digits=1)
        # The libraries' pages count in part, shared with whatever else maps them, the machine's
        # other OpenGL programs included; the anonymous pages are the game's own.
        row("  of it anonymous, Pss_Anon (MB)", ours["anon_mb"], peer["anon_mb"] if peer else None, digits=1)
        row("peak memory, VmHWM (MB)", ours["peak_mb"], peer["peak_mb"] if peer else None, digits=0)
        widths = [max(len(r[i]) for r in rows + [("figure", "ours", "peer or floor", "ratio", "goal", "")])
                  for i in range(6)]
        header = ("figure", "ours", "peer or floor", "ratio", "goal", "")
        for r in [header] + rows:
            print("  ".join(cell.ljust(widths[i]) if i in (0, 4) else cell.rjust(widths[i])
                            for i, cell in enumerate(r)).rstrip())
        verdicts = [r[5] for r in rows if r[5]]
        print(f"{verdicts.count('met')} met, {verdicts.count('MISSED')} missed"
              + ("" if peer else f" (the goals against the peer not judged: {peer_note})") + ".")
        return 0 if all(run.failure is None for run in self.runs) else 1


def main():
    parser = argparse.ArgumentParser(description="Frame pacing and start of the game, beside the peer's.")
    parser.add_argument("--binary", default=os.path.join(REPO, "build-release", "tarvenna"))
    parser.add_argument("--peer", default=PEER, help="the peer game's program (Chromium B.S.U.)")
    parser.add_argument("--no-peer", action="store_true", help="measure ours alone")
    parser.add_argument("--bare", default=BARE, help="the start's floor, a bare SDL2 window (tools/run-benchmarks.sh builds it)")
    parser.add_argument("--no-floors", action="store_true", help="leave out the floors of the start and the frame")
    parser.add_argument("--frame-repetitions", type=int, default=5, help="repetitions of the frame against its floor")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of one run each, ours then the peer")
    parser.add_argument("--settle", type=float, default=1.0, help="seconds into a phase before it is measured")
    parser.add_argument("--measure", type=float, default=6.0, help="seconds each phase is measured")
    parser.add_argument("--answer-after", type=float, default=0.0,
                        help="seconds the start question is up before it is answered (0: at once)")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    if not ready_to_probe(args.binary, REPO):
        return 1
    peer_note = None
    if args.no_peer:
        peer_note = "peer left out (--no-peer)"
    elif not os.path.exists(args.peer):
        peer_note = f"peer not installed ({args.peer}; the Debian package {PEER_PACKAGE})"
    folder = tempfile.mkdtemp(prefix="pacing-probe-")
    shim, why = build_shim(folder)
    if shim is None:
        print(f"{why}: the peer's frames cannot be timed, and the first pictures are not checked")
        if peer_note is None:
            peer_note = why
    order = ["ours"] + ([] if peer_note else ["peer"])
    if not args.no_floors:
        if not shim:
            print("the starts against their floor need the present-timing shim: left out")
        elif not os.path.exists(args.bare):
            print(f"the start's floor {args.bare} is not built (tools/run-benchmarks.sh builds it): left out")
        else:
            order += ["windowed", "bare"]
    load_before, busy_before = os.getloadavg(), machine_busy()
    rounds = f"{args.rounds} round" + ("s" if args.rounds != 1 else "")
    print(f"one warm-up start, then {rounds} of {', '.join(order)}; {args.binary}"
          + ("" if peer_note else f" beside {args.peer}"), flush=True)
    probe = Probe(args, shim, os.path.join(folder, "shader-cache"))
    began = time.monotonic()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    try:
        for who in order:
            probe.one(who, 0, warm_up=True)
        for number in range(1, args.rounds + 1):
            for who in order:
                probe.one(who, number)
    except KeyboardInterrupt:
        print("interrupted")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    frame = None
    if not args.no_floors:
        frame, why = frame_floor(args.frame_repetitions)
        if frame is None:
            print(f"the frame's floor: {why}")
    return probe.report(began, load_before, busy_before, peer_note, frame)


if __name__ == "__main__":
    sys.exit(main())
