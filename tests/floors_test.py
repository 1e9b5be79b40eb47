#!/usr/bin/python3
# floors_test.py -- every file includes only its own floor and those below it, and no files
# include each other in a circle
#
# The floors, bottom up: platform/ (with its implementations in platform/sdl/, headless/ and web/),
# assets/, world/, game/, flow/ (the game's design ends here), additions/ (what is added beside
# it) and the host app/. The tests, tools and benchmarks stand above them all.
import os
import re
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
FLOORS = ["platform", "assets", "world", "game", "flow", "additions", "app"]
OUTSIDE = ["tests", "tools", "bench"]  # above every floor: they may include any of them
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE = (".cpp", ".h", ".def")


def sources():
    for top in FLOORS + OUTSIDE:
        for folder, _, names in os.walk(os.path.join(REPO, top)):
            for name in names:
                if name.endswith(SOURCE):
                    yield os.path.relpath(os.path.join(folder, name), REPO)


def includes_of(path):
    """The project's own headers a file includes, as paths from the root."""
    with open(os.path.join(REPO, path), errors="replace") as file:
        text = file.read()
    found = []
    for name in INCLUDE.findall(text):
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if os.path.exists(os.path.join(REPO, name)):
            found.append(os.path.normpath(name))
        elif os.path.exists(os.path.join(REPO, beside)):
            found.append(beside)
    return found


def floor_of(path):
    top = path.split(os.sep)[0]
    return FLOORS.index(top) if top in FLOORS else len(FLOORS)


def upward_includes(graph):
    return [f"{path} includes {header}, a floor above it"
            for path, headers in graph.items() for header in headers if floor_of(header) > floor_of(path)]


def circles(graph):
    """Every circle of includes, each once, as a list of the files on it."""
    found, state = [], {}

    def visit(path, trail):
        state[path] = "open"
        for header in graph.get(path, ()):
            if state.get(header) == "open":
                found.append(trail[trail.index(header):] + [header])
            elif header not in state:
                visit(header, trail + [header])
        state[path] = "done"

    for path in sorted(graph):
        if path not in state:
            visit(path, [path])
    return found


def check(graph):
    faults = upward_includes(graph)
    faults += ["a circle: " + " -> ".join(circle) for circle in circles(graph)]
    return faults


def self_test():
    """The checks find what they are for, in a small house of their own."""
    house = {"flow/a.h": ["game/b.h"], "game/b.h": ["flow/a.h"], "world/c.h": ["world/d.h"], "world/d.h": ["world/c.h"]}
    faults = check(house)
    expected = ["game/b.h includes flow/a.h, a floor above it"]
    if [f for f in faults if not f.startswith("a circle")] != expected or sum(f.startswith("a circle") for f in faults) != 2:
        return [f"the checks missed faults in a made-up house: {faults}"]
    return []


def main():
    graph = {path: includes_of(path) for path in sources()}
    faults = self_test() + check(graph)
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    print(f"{len(graph)} files: each includes only its floor and those below, and no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
