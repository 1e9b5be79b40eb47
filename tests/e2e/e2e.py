#!/usr/bin/env python3
# e2e.py -- the real program under a real X server, driven with keys as a player would
import argparse
import os
import sys
import traceback

from harness import Display, Failure, Game, wait_for

QUESTION = "Start FullScreen?"
FIRST_CAPTION = "Tarvenna"


def answer_no_then_escape(display, game):
    question = display.window_named(QUESTION)
    display.key(question[0], "Escape")  # Escape answers No
    window = display.window_named(FIRST_CAPTION)
    if (window[2], window[3]) != (800, 600):
        raise Failure(f"the first window is {window[2]} x {window[3]}, not 800 x 600")
    display.key(window[0], "Escape")
    code = game.exit_code()
    if code != 0:
        raise Failure(f"exit code {code} after Escape")


TESTS = {
    "start": answer_no_then_escape,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--binary", required=True)
    parser.add_argument("--workdir", default=os.getcwd())
    args = parser.parse_args()

    display = Display()
    game = Game(display, args.binary, args.workdir)
    try:
        TESTS[args.test](display, game)
    except Failure as failure:
        print(f"FAILED {args.test}: {failure}")
        print(game.output())
        return 1
    except Exception:
        traceback.print_exc()
        print(game.output())
        return 1
    finally:
        game.stop()
        display.stop()
    print(f"passed {args.test}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
