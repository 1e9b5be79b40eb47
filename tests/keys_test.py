#!/usr/bin/python3
# keys_test.py -- the keys the game reads are the keys the Controls screen, the manual page and the README list:
# the Controls picture draws the design's keys and no others, and the additions draw theirs over it
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SVG = "{http://www.w3.org/2000/svg}"

# Where each place's keys are listed: the manual's subsection, the README's row and the group of
# the Controls picture (art/controls.svg) that draws them.
MANUAL_SECTION = {"Menu": "On the menu", "Help": "On the help and controls screens",
                  "Controls": "On the help and controls screens",
                  "GameOver": "On the game over and game completed screens",
                  "GameCompleted": "On the game over and game completed screens",
                  "LevelCompleted": "On the level completed screen", "Playing": "In play", "Anywhere": "Anywhere",
                  "Options": "On the options screen"}
README_ROW = {"Menu": "menu", "Help": "help, controls", "Controls": "help, controls",
              "GameOver": "game over, game completed", "GameCompleted": "game over, game completed",
              "LevelCompleted": "level completed", "Playing": "in play", "Anywhere": "anywhere", "Options": "options"}
PICTURE_GROUP = {"Playing": "tunnel", "Anywhere": "anywhere"}  # every other place: "screens"
KEY_NAMES = {"keySpace": "Space", "keyEscape": "Escape", "keyPause": "Pause", "keyReturn": "Return",
             "keyArrowUp": "Up", "keyArrowDown": "Down", "keyArrowLeft": "Left", "keyArrowRight": "Right"}
# else the letters after "key"
DRAWN_AS = {"Escape": "Esc"}  # a key cap's label, where the documents spell the key out
# How the options screen's line of keys writes them.
OPTIONS_LINE_AS = {"Up": "↑", "Down": "↓", "Left": "←", "Right": "→"}
# The keyboard's Pause key pauses as P does; the Controls screen shows P for it, the documents both.
NOT_DRAWN = {"Pause"}
# Words the pictures of the game as first made must not use: what only the additions do.
ADDITIONS_ONLY = re.compile(r"paus|\bsound\b|\bmusic\b|\bd-pad\b|\bstick\b|\bStart\b|\bBack\b")


def read(path):
    with open(os.path.join(REPO, path)) as file:
        return file.read()


def key_name(constant):
    return KEY_NAMES.get(constant, constant[3:])


def keys_read(path):
    return {key_name(key) for key in re.findall(r"keyDown\[(key\w+)\]", read(path))}


def keys_of_the_design():
    """{place: key names} the design reads: the screens' table, play, and the loop's."""
    keys = {}
    for screen, key in re.findall(r"\{GameState::(\w+), (key\w+), GameState::\w+\}", read("flow/states.h")):
        keys.setdefault(screen, set()).add(key_name(key))
    keys["Menu"].add("E")  # the menu's quit key, which ends the game rather than leading to a screen
    keys["Playing"] = keys_read("game/player.cpp")
    keys["Anywhere"] = keys_read("app/loop.cpp")  # F1 and Escape
    return keys


def keys_of_the_additions():
    """{place: key names} only the additions read: pausing in play and the options screen from the
    menu and a paused game, trying again on Game Over, the switches anywhere."""
    opens_options = keys_read("additions/options.cpp")
    return {"Playing": keys_read("additions/pause.cpp") | opens_options, "Menu": opens_options,
            "GameOver": keys_read("additions/tries.cpp"), "Anywhere": keys_read("additions/additions.cpp")}


def keys_of_the_options_screen():
    """The keys the options screen reads, from its table of them."""
    return {key_name(key) for key in re.findall(r"\{(key\w+), OptionKey::\w+\}", read("additions/options.cpp"))}


def options_line():
    """The options screen's line of keys, as art/extras.svg writes it."""
    for text in texts(ElementTree.parse(os.path.join(REPO, "art/extras.svg")).getroot()):
        if "choose" in text and "change" in text and "controller" not in text:
            return text
    return ""


def key_caps(element):
    """The labels of the key caps drawn inside an SVG element."""
    return {"".join(text.itertext()) for text in element.iter(SVG + "text") if text.get("class") == "key"}


def texts(element):
    return ["".join(text.itertext()) for text in element.iter(SVG + "text")]


def picture_groups(path):
    """{id: element} of the groups of an SVG."""
    return {group.get("id"): group for group in ElementTree.parse(os.path.join(REPO, path)).iter(SVG + "g")
            if group.get("id")}


def additions_layer(screen):
    """The key caps the additions draw over a screen: the captions additions/screen_keys.cpp places
    there, as art/extras.svg draws them."""
    table = re.search(r"\bconstexpr\s+AddedKey\s+" + screen + r"Keys\[\]\s*=\s*\{(.*?)\};", read("additions/screen_keys.cpp"),
                      re.S)
    cells = picture_groups("art/extras.svg")
    caps, problems = set(), []
    for caption in re.findall(r"Caption::(\w+)", table.group(1) if table else ""):
        if caption in cells:
            caps |= key_caps(cells[caption])
        else:
            problems.append(f"art/extras.svg has no cell {caption}, which additions/screen_keys.cpp draws")
    return caps, problems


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


def documented(keys, manual, readme, who):
    """The keys missing from the manual's section or the README's row of their place."""
    problems = []
    for place, names in sorted(keys.items()):
        section = manual_section(manual, MANUAL_SECTION[place])
        row = readme_rows(readme, README_ROW[place])
        for name in sorted(names):
            if not re.search(r"\b" + re.escape(name) + r"\b", section):
                problems.append(f'{place}: {who} {name} is not in the manual\'s "{MANUAL_SECTION[place]}"')
            if not re.search(r"\b" + re.escape(name) + r"\b", row):
                problems.append(f'{place}: {who} {name} is not in the README\'s "{README_ROW[place]}" row')
    return problems


def drawn(names):
    return {DRAWN_AS.get(name, name) for name in names if name not in NOT_DRAWN}


def main():
    design, additions = keys_of_the_design(), keys_of_the_additions()
    manual, readme = read("desktop/tarvenna.6"), read("README.md")
    problems = []
    if set(design) != set(MANUAL_SECTION) - {"Options"}:  # a screen of the additions alone
        problems.append(f"the game has keys on {sorted(design)}, the lists know {sorted(MANUAL_SECTION)}")
    problems += documented(design, manual, readme, "the design's")
    problems += documented(additions, manual, readme, "the additions'")
    options = keys_of_the_options_screen()
    if not options:
        problems.append("no keys found in additions/options.cpp's table")
    problems += documented({"Options": options}, manual, readme, "the options screen's")
    line = options_line()
    for name in sorted(options):
        if not re.search(r"(?<!\w)" + re.escape(OPTIONS_LINE_AS.get(name, name)) + r"(?!\w)", line):
            problems.append(f"{name} is not in the options screen's line of keys (art/extras.svg)")

    # The classic picture: each group draws exactly the design's keys of its places.
    groups = picture_groups("art/controls.svg")
    wanted = {}
    for place, names in design.items():
        wanted.setdefault(PICTURE_GROUP.get(place, "screens"), set()).update(drawn(names))
    for group, names in sorted(wanted.items()):
        caps = key_caps(groups[group]) if group in groups else set()
        for name in sorted(names - caps):
            problems.append(f'{name} is not drawn in "{group}" of the Controls picture (art/controls.svg)')
        for name in sorted(caps - names):
            problems.append(f'{name} is drawn in "{group}" of the Controls picture, and the game as first made '
                            f"does not read it there")
    for path in ("art/controls.svg", "art/help.svg"):
        for text in texts(ElementTree.parse(os.path.join(REPO, path)).getroot()):
            if ADDITIONS_ONLY.search(text):
                problems.append(f'{path} says "{text}", which only the additions do')

    # The additions' layer over Controls: the additions' keys and no others.
    caps, missing_cells = additions_layer("controls")
    problems += missing_cells
    names = drawn(set().union(*additions.values()))
    for name in sorted(names - caps):
        problems.append(f"{name} is not drawn by the additions over the Controls picture (additions/screen_keys.cpp)")
    for name in sorted(caps - names):
        problems.append(f"{name} is drawn by the additions over the Controls picture, and they do not read it")

    for problem in problems:
        print(problem)
    print("keys agree" if not problems else f"{len(problems)} disagreements")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
