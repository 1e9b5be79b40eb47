#!/usr/bin/env python3
# sound_start.py -- the real game beside a sound device that never comes: the question at once, an ending signal at once
#
# Two devices whose opening never ends while the game runs: SDL's disk driver writing into a FIFO
# nobody reads (its open waits for a reader for good), and a PulseAudio server that accepts the
# connection and never answers (libpulse waits 30 s for the first reply, then gives up). With
# each, the start question must come at once, with no opening beside it yet (a message box forks
# the game, and a child forked beside an opener at work may hang); the game must reach its menu
# while the opening waits; and an ending signal at either must end the game with 0.
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

from harness import DEADLINE, Display, Failure, Game, check_tools, wait_for
from pictures import MENU_BUTTONS, screen_match

QUESTION = "Start FullScreen?"
FIRST_CAPTION = "Tarvenna"
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(REPO, "Data")
MENU_MATCH = 0.9  # share of sampled points that must agree with the menu's picture
# The game must end within the harness's deadline for any wait after the signal: a guard against
# a hang, not a measure of speed. It is shorter than the 30 s libpulse waits on a server that
# never answers, so a game that ended only once the opening gave up would fail here too.
ENDED_WITHIN = DEADLINE
FIFO_OPEN_WAIT = "wait_for_partner"  # where the kernel holds an open of a FIFO that has no reader
OPENER = "SoundOpener"  # the game's thread that opens the sound (soundOpenerName in platform/sdl/audio_sdl.h)
SOUND_VARIABLES = ("SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "PULSE_SERVER", "AUDIODEV")


def threads(game):
    """The threads of the game other than its own, as (tid, name, wchan); what has gone is left out."""
    pid = game.process.pid
    try:
        tids = [int(tid) for tid in os.listdir(f"/proc/{pid}/task")]
    except OSError:
        return []
    found = []
    for tid in tids:
        if tid == pid:
            continue
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm, open(f"/proc/{pid}/task/{tid}/wchan") as wchan:
                found.append((tid, comm.read().strip(), wchan.read().strip()))
        except OSError:
            pass
    return found


class FifoDevice:
    """SDL's disk driver writing into a FIFO that nobody ever reads."""

    what = "a disk-driver FIFO nobody reads"

    def __init__(self, folder):
        self.path = os.path.join(folder, "sound.fifo")
        os.mkfifo(self.path)
        self.env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.path}

    def reached(self, game):
        return True  # the open is the whole of it

    def waiting(self, game):
        """Whether the game's opener is held in the FIFO's open."""
        return any(name == OPENER and wchan == FIFO_OPEN_WAIT for _, name, wchan in threads(game))

    def close(self):
        pass


class SilentServer:
    """A PulseAudio-style unix socket that accepts every connection, reads what the client says and
    never answers. libpulse gives up after 30 s, but leaves the connection open."""

    what = "a sound server that never answers"

    def __init__(self, folder):
        self.path = os.path.join(folder, "native")
        self.env = {"PULSE_SERVER": "unix:" + self.path}
        self.accepted = threading.Event()
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(self.path)
        self.socket.listen()
        self.held = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return  # closed
            self.held.append(connection)  # never read from, never answered
            self.accepted.set()

    def reached(self, game):
        return self.accepted.is_set()

    def waiting(self, game):
        """Whether the game's opener is still at work: libpulse still waits for the answer."""
        return any(name == OPENER for _, name, _ in threads(game))

    def close(self):
        self.socket.close()
        for connection in self.held:
            connection.close()


def at_question(display, game):
    display.window_named(QUESTION)


def at_menu(display, game):
    box = display.window_named(QUESTION)
    display.key(box[0], "Escape")  # No: a window
    window = display.window_named(FIRST_CAPTION)

    def menu_shown():
        capture = display.capture(window[0])
        return capture and screen_match(capture, DATA, "menu.tga", MENU_BUTTONS) >= MENU_MATCH
    wait_for("the menu", menu_shown)


# Where the signal comes, which one, and whether the opening waits there already.
MOMENTS = ((at_question, "at the question", signal.SIGTERM, False), (at_menu, "at the menu", signal.SIGINT, True))


def started_game(device, binary):
    """A display, and the game on it with the sound pointed at the device (None: the machine's own)."""
    display = Display()
    for name in SOUND_VARIABLES:
        display.env.pop(name, None)
    if device:
        display.env.update(device.env)
    return display, Game(display, binary, REPO)


def question_seconds(binary):
    """How long the question takes to come with the machine's own sound, for the report."""
    display, game = started_game(None, binary)
    try:
        started = time.monotonic()
        display.window_named(QUESTION)
        return time.monotonic() - started
    finally:
        game.stop()
        display.stop()


def still_waiting(device, game, otherwise):
    """Fails unless the opening waits on the device, now or once the opener has got that far."""
    try:
        wait_for(f"the opening to wait on {device.what}", lambda: device.waiting(game))
    except Failure:
        raise Failure(f"with {device.what}, {otherwise}; the game's threads: {threads(game)}")


def run(binary, make_device, moment, folder):
    reach, where, ending, opened = moment
    device = make_device(folder)
    try:
        display, game = started_game(device, binary)
        try:
            started = time.monotonic()
            display.window_named(QUESTION)
            question = time.monotonic() - started
            beside = [thread for thread in threads(game) if thread[1] == OPENER]
            if beside:
                raise Failure(f"with {device.what}, the sound opens beside the start question: {beside}")
            reach(display, game)
            if opened:
                wait_for(f"the game to reach {device.what}", lambda: device.reached(game))
                still_waiting(device, game, f"the opening ended before the game was {where}")
            # The opening still waits as the signal comes: the game must not wait for it to end.
            if not game.group_alive():
                raise Failure("the game's process group cannot be seen, so what outlives the game could not be")
            sent = time.monotonic()
            game.process.send_signal(ending)
            try:
                code = game.process.wait(ENDED_WITHIN)
            except subprocess.TimeoutExpired:
                raise Failure(f"with {device.what}, {ending.name} {where} did not end the game within "
                              f"{ENDED_WITHIN} s; {game.state()}")
            ended = time.monotonic() - sent
            if code != 0:
                raise Failure(f"with {device.what}, {ending.name} {where} ended the game with exit code {code}")
            try:
                wait_for("the game's process group to empty", lambda: not game.group_alive(), deadline=2.0)
            except Failure:
                raise Failure(f"with {device.what}: left behind {game.group_alive()}")
            print(f"{device.what}, {ending.name} {where}: the question after {question:.2f} s, "
                  f"the end {ended:.2f} s after the signal")
        except Failure:
            print(f"--- the game printed:\n{game.output().strip()}")
            raise
        finally:
            game.stop()
            display.stop()
    finally:
        device.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    # A background job starts with SIGINT ignored, which the game would inherit and keep; a
    # handler of Python's own is reset to the default in the game it starts.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    folder = tempfile.mkdtemp(prefix="tarvenna-sound-")
    try:
        check_tools()
        print(f"with the machine's own sound, the question after {question_seconds(binary):.2f} s")
        for make_device in (FifoDevice, SilentServer):
            for moment in MOMENTS:
                case = tempfile.mkdtemp(dir=folder)
                run(binary, make_device, moment, case)
    except Failure as failure:
        print(f"FAILED sound_start: {failure}")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed sound_start")
    return 0


if __name__ == "__main__":
    sys.exit(main())
