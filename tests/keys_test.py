#!/usr/bin/python3
# keys_test.py -- the keys the game reads are the keys the Controls picture, the manual page and the README list
import os
import re
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Where each screen's keys are listed: the manual's subsection and the README's row.
MANUAL_SECTION = {"Menu": "On the menu", "Help": "On the help and controls screens",
                  "Controls": "On the help and controls screens",
                  "GameOver": "On the game over and game completed screens",
                  "GameCompleted": "On the game over and game completed screens",
                  "LevelCompleted": "On the level completed screen", "Playing": "In play"}
README_ROW = {"Menu": "menu", "Help": "help, controls", "Controls": "help, controls",
              "GameOver": "game over, game completed", "GameCompleted": "game over, game completed",
              "LevelCompleted": "level completed", "Playing": "in play"}
KEY_NAMES = {"keySpace": "Space"}  # every other key constant is key and its letter


def read(path):
    with open(os.path.join(REPO, path)) as file:
        return file.read()


def keys_of_the_game():
    """{screen: set of key names}, from the screens' table and the keys play reads."""
    keys = {}
    for screen, key in re.findall(r"\{GameState::(\w+), (key\w+), GameState::\w+\}", read("flow/states.h")):
        keys.setdefault(screen, set()).add(KEY_NAMES.get(key, key[3:]))
    keys["Menu"].add("E")  # the menu's quit key, which ends the game rather than leading to a screen
    for key in re.findall(r"keyDown\[(key\w+)\]", read("game/player.cpp")):
        keys.setdefault("Playing", set()).add(KEY_NAMES.get(key, key[3:]))
    return keys


def readme_rows(readme, where):
    """The keys table's row for where, with the rows under it that leave the first column empty."""
    rows, taking = [], False
    for line in readme.splitlines():
        if line.startswith(f"| {where} |"):
            taking = True
        elif not line.startswith("| |"):
            taking = False
        if taking:
            rows.append(line)
    return "\n".join(rows)


def manual_section(manual, title):
    match = re.search(r'^\.SS "' + re.escape(title) + r'"\n(.*?)(?=^\.S[SH] )', manual, re.M | re.S)
    return match.group(1) if match else ""


def main():
    keys = keys_of_the_game()
    manual, readme, controls = read("desktop/tarvenna.6"), read("README.md"), read("art/controls.svg")
    drawn = set(re.findall(r">([^<>]{1,12})<", controls))
    problems = []
    if len(keys) != len(MANUAL_SECTION):
        problems.append(f"the game has keys on {sorted(keys)}, the lists know {sorted(MANUAL_SECTION)}")
    for screen, names in sorted(keys.items()):
        section = manual_section(manual, MANUAL_SECTION[screen])
        row = readme_rows(readme, README_ROW[screen])
        for name in sorted(names):
            if not re.search(r"\b" + re.escape(name) + r"\b", section):
                problems.append(f'{screen}: {name} is not in the manual\'s "{MANUAL_SECTION[screen]}"')
            if not re.search(r"\b" + re.escape(name) + r"\b", row):
                problems.append(f'{screen}: {name} is not in the README\'s "{README_ROW[screen]}" row')
            if name not in drawn:
                problems.append(f"{screen}: {name} is not drawn on the Controls picture (art/controls.svg)")
    for problem in problems:
        print(problem)
    print("keys agree" if not problems else f"{len(problems)} disagreements")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
