#!/usr/bin/python3
# startup-probe.py -- times many starts of the real game to its menu, under a load if asked; slow ones get their stacks taken
#
#   tools/probes/startup-probe.py [--binary PATH] [--runs N] [--parallel K] [--load K] [--load-cpus LIST]
#                          [--slow SECONDS] [--noreset]
#
# Each run gets a private Xvfb, and --parallel K runs K at once, each on its own. The servers reset
# when their last client leaves, as X servers do unless told otherwise: a game that lets go of its
# display for a moment during start-up then meets a server in the middle of a reset, which the
# end-to-end tests' servers (started with -noreset) never show. The game's start question is answered
# with Escape (No), and the start is timed in three steps: launch to the question box, answer to
# the 800 x 600 "Tarvenna" window, and answer to its first frame showing the menu. A step slower
# than --slow has the stacks of all the game's threads taken with gdb (again at each doubling of
# the wait), and the run is given up after --give-up seconds. The load is K busy processes, pinned
# to --load-cpus when given; run the whole probe under taskset to pin the game as well. Full gdb
# output is kept in --keep (a new folder in /tmp by default).
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import Xlib.display
import Xlib.error

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from e2e import DATA, FIRST_CAPTION, MATCH, QUESTION  # noqa: E402
from harness import Display, Failure, Game, gdb_backtraces, ready_to_probe, thread_states, where_is  # noqa: E402
from pictures import MENU_BUTTONS, screen_match  # noqa: E402

SIZE = (800, 600)  # the first window's
ERROR_CAPTIONS = ("ERROR", "SHUTDOWN ERROR")
POLL = 0.05        # seconds between looks at the display
STEPS = {"box": "launch to the question box", "window": "answer to the window",
         "menu": "answer to the menu drawn"}
# A busy process that ends by itself, so that no load outlives a probe that was killed.
BUSY = "import time\nend = time.monotonic() + {seconds}\nwhile time.monotonic() < end: pass\n"


def hold_display(name):
    """A connection to the display that the server has answered, so that it is past any reset."""
    end = time.monotonic() + 10
    while True:
        try:
            connection = Xlib.display.Display(name)
            connection.get_input_focus()  # a round trip: the server is serving, not resetting
            return connection
        except Xlib.error.DisplayError:
            if time.monotonic() > end:
                raise Failure(f"could not connect to {name}")
            time.sleep(POLL)
        except Xlib.error.ConnectionClosedError:
            if time.monotonic() > end:
                raise Failure(f"could not connect to {name}")
            time.sleep(POLL)


def parse_cpus(text):
    """A taskset list such as "0-3,8" as a set of CPU numbers."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def start_load(count, cpus, seconds):
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    return [subprocess.Popen([sys.executable, "-c", BUSY.format(seconds=seconds)], preexec_fn=pin)
            for _ in range(count)]


def stop_load(load):
    for process in load:
        process.kill()
    for process in load:
        process.wait()


class Run:
    """One start of the game: the time of each step, and what was seen of a slow one."""

    def __init__(self, number):
        self.number = number
        self.steps = {}        # step -> seconds it took, the window and the menu both from the answer
        self.held = 0.0        # seconds gdb held the game stopped
        self.snapshots = []    # (step, seconds into it, summary, path of gdb's full output)
        self.failure = None    # what went wrong, when the menu never came

    def start(self):
        """Launch to the menu, less the probe's own time pressing Escape and gdb's."""
        if len(self.steps) < len(STEPS):
            return None
        return self.steps["box"] + self.steps["menu"]


class Probe:
    def __init__(self, args):
        self.args = args
        self.runs = []
        self.lock = threading.Lock()  # for runs and for printing, with --parallel

    def snapshot(self, run, game, step, waited):
        """The stacks of every thread of the game, saved whole, and a summary of where it is."""
        began = time.monotonic()
        threads = thread_states(game.process.pid)
        backtraces = gdb_backtraces(game.process.pid)
        run.held += time.monotonic() - began
        path = os.path.join(self.args.keep, f"run{run.number:03d}-{step}-{waited:.0f}s.txt")
        with open(path, "w") as file:
            for tid, name, state, cpu, wchan in threads:
                file.write(f"{tid} {name} {state} {cpu:.2f}s {wchan}\n")
            file.write("\n" + (backtraces or "no stacks: gdb is missing or could not attach\n"))
        run.snapshots.append((step, waited, where_is(game.process.pid, backtraces or ""), path))

    def wait(self, run, game, step, since, held_since, probe):
        """Polls probe() until it returns something true; takes stacks when the step is slow. The
        step's time leaves out what gdb has held the game since held_since."""
        next_snapshot = self.args.slow
        while True:
            value = probe()
            waited = time.monotonic() - since
            if value:
                run.steps[step] = waited - (run.held - held_since)
                return value
            if game.process.poll() is not None:
                raise Failure(f"{game.state()} while waiting for the {step}")
            if waited > self.args.give_up:
                raise Failure(f"gave up after {waited:.0f} s waiting for the {step}")
            if waited > next_snapshot:
                self.snapshot(run, game, step, waited)
                next_snapshot *= 2
            time.sleep(POLL)

    def one(self, number):
        run = Run(number)
        display = Display(resets=not self.args.noreset)
        game = None
        guard = None
        try:
            # The server may still be resetting after the harness's own look at it; a client that
            # has been answered holds it steady until the game has connected.
            guard = hold_display(display.name)
            game = Game(display, self.args.binary, REPO)
            launched = time.monotonic()

            def named(caption):
                def probe():
                    windows = display.windows()
                    error = next((w for w in windows if w[1] in ERROR_CAPTIONS), None)
                    if error:  # the game is waiting on its own failure's box
                        raise Failure(f'a box captioned "{error[1]}" came instead of "{caption}"')
                    return next((w for w in windows if w[1] == caption), None)
                return probe
            box = self.wait(run, game, "box", launched, 0.0, named(QUESTION))
            guard.close()
            guard = None
            display.key(box[0], "Escape")
            answered, held = time.monotonic(), run.held
            # Every look at the display is a client of its own, and a server with a client does
            # not reset: leave it alone while the game goes from the box to its window.
            time.sleep(self.args.hands_off)
            window = self.wait(run, game, "window", answered, held, named(FIRST_CAPTION))
            if (window[2], window[3]) != SIZE:
                raise Failure(f"the window is {window[2]} x {window[3]}")

            def menu():
                capture = display.capture(window[0])
                return capture and screen_match(capture, DATA, "menu.tga", MENU_BUTTONS) >= MATCH
            self.wait(run, game, "menu", answered, held, menu)
        except Failure as failure:
            run.failure = str(failure)
            if game is not None and game.process.poll() is not None:
                run.failure += "; it printed: " + (game.output().strip()[-400:] or "nothing")
        finally:
            if guard is not None:
                guard.close()
            if game is not None:
                game.stop()
            display.stop()
        with self.lock:
            self.runs.append(run)
            if self.args.verbose or run.failure or run.snapshots:
                print(self.line(run), flush=True)
        return run

    @staticmethod
    def line(run):
        steps = "  ".join(f"{step} {run.steps[step]:6.2f}" for step in STEPS if step in run.steps)
        start = f"start {run.start():6.2f} s" if run.start() is not None else "no start"
        held = f" (gdb held it {run.held:.1f} s)" if run.held else ""
        return f"run {run.number:3d}: {start}  [{steps}]{held}" + (f"  FAILED: {run.failure}" if run.failure else "")

    def report(self, began):
        self.runs.sort(key=lambda run: run.number)
        starts = sorted(run.start() for run in self.runs if run.start() is not None)
        slow = [run for run in self.runs if run.snapshots or run.failure]
        args = self.args
        load = f"{args.load} busy processes" if args.load else "no load"
        if args.load and args.load_cpus:
            load += f" on CPUs {args.load_cpus}"
        failed = sum(1 for run in self.runs if run.failure)
        at_once = f"{args.parallel} at once" if args.parallel > 1 else "one at a time"
        servers = "servers that never reset" if args.noreset else "servers that reset"
        print(f"\n{len(self.runs)} runs ({at_once}, {servers}) in {time.monotonic() - began:.0f} s, {load}, "
              f"game on CPUs {format_cpus(os.sched_getaffinity(0))} of {os.cpu_count()}")
        print(f"failed starts: {failed} of {len(self.runs)}")
        if starts:
            print(f"start (launch to menu):  median {statistics.median(starts):.2f} s   "
                  f"90% {starts[int(0.9 * (len(starts) - 1))]:.2f} s   worst {starts[-1]:.2f} s")
        for step, span in STEPS.items():
            times = sorted(run.steps[step] for run in self.runs if step in run.steps)
            if times:
                print(f"  {step:6s}  median {statistics.median(times):6.2f} s   worst {times[-1]:6.2f} s   ({span})")
        print(f"slow (a step over {args.slow:g} s) or failed: {len(slow)}")
        for run in slow:
            print(self.line(run))
            for step, waited, where, path in run.snapshots:
                print(f"    {waited:5.1f} s into the {step}: " + where.replace("\n", "\n      "))
                print(f"      full stacks: {path}")


def format_cpus(cpus):
    cpus, ranges = sorted(cpus), []
    for cpu in cpus:
        if ranges and ranges[-1][1] == cpu - 1:
            ranges[-1][1] = cpu
        else:
            ranges.append([cpu, cpu])
    return ",".join(f"{a}-{b}" if a != b else str(a) for a, b in ranges)


def main():
    parser = argparse.ArgumentParser(description="Times starts of the real game to its menu.")
    parser.add_argument("--binary", default=os.path.join(REPO, "build-release", "tarvenna"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--parallel", type=int, default=3, help="starts at once, each on its own X server")
    parser.add_argument("--hands-off", type=float, default=0.5,
                        help="seconds after the answer in which the probe does not look at the display")
    parser.add_argument("--noreset", action="store_true",
                        help="X servers that do not reset when their last client leaves, as the tests' do")
    parser.add_argument("--load", type=int, default=0, help="busy processes to run meanwhile")
    parser.add_argument("--load-cpus", help="CPUs to pin the busy processes to, as taskset takes them")
    parser.add_argument("--slow", type=float, default=5.0, help="seconds after which a step's stacks are taken")
    parser.add_argument("--give-up", type=float, default=90.0, help="seconds after which a step is given up")
    parser.add_argument("--time-limit", type=float, default=300.0,
                        help="seconds after which no new run starts; the load ends by itself soon after")
    parser.add_argument("--keep", help="folder for gdb's full output (default: a new one in /tmp)")
    parser.add_argument("--verbose", action="store_true", help="a line for every run, not only slow ones")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.keep = args.keep or tempfile.mkdtemp(prefix="startup-probe-")
    os.makedirs(args.keep, exist_ok=True)
    if not ready_to_probe(args.binary, REPO):
        return 1
    # Long enough for the last run to be given up; not a moment longer on a shared machine.
    load = start_load(args.load, parse_cpus(args.load_cpus) if args.load_cpus else None,
                      args.time_limit + args.give_up * len(STEPS) + 30)
    probe = Probe(args)
    began = time.monotonic()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))  # so that the load is stopped
    numbers = iter(range(1, args.runs + 1))
    numbers_lock = threading.Lock()

    def worker():
        while True:
            with numbers_lock:
                number = next(numbers, None)
            if number is None:
                return
            if time.monotonic() - began > args.time_limit:
                with probe.lock:
                    print(f"time limit reached: run {number} and later not started")
                return
            probe.one(number)

    workers = [threading.Thread(target=worker, daemon=True) for _ in range(max(1, args.parallel))]
    try:
        for thread in workers:
            thread.start()
        for thread in workers:
            while thread.is_alive():
                thread.join(0.5)
    except KeyboardInterrupt:
        print("interrupted")
    finally:
        stop_load(load)
    probe.report(began)
    print(f"stacks kept in {args.keep}")
    return 1 if any(run.failure for run in probe.runs) else 0


if __name__ == "__main__":
    sys.exit(main())
