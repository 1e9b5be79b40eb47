#!/usr/bin/python3
# settings_list_test.py -- the settings the README and the manual page describe are the game's list
# of them (settingsList in additions/extras.h): the same keys, the same kinds, the same defaults
import os
import re
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
ROW = re.compile(r'\{"([a-z-]+)", SettingKind::(\w+), [^,]+, (true|false)\}')


def read(path):
    with open(os.path.join(REPO, path)) as file:
        return file.read()


def the_list():
    """{key: (kind, on by default)} from the game's own list."""
    text = read("additions/extras.h")
    rows = text[text.index("settingsList[]"):]
    rows = rows[:rows.index("};")]
    return {key: (kind, default == "true") for key, kind, default in ROW.findall(rows)}


def names(text):
    return set(re.findall(r"`([a-z-]+)`", text))


def readme_settings():
    """(switches, lesson keys, keys off by default) as the README's settings paragraph gives them."""
    text = read("README.md")
    text = " ".join(text[text.index("The settings are kept in"):text.index("## Build by hand")].split())
    switches = re.search(r"((?:`[a-z-]+`(?:, | and ))+`[a-z-]+`), each `on` or `off`", text)
    lessons = re.search(r"and `([a-z-]+)`, the lessons already shown", text)
    off = re.search(r"all on but ((?:`[a-z-]+`(?:, | and )?)+)", text)
    return (names(switches.group(1)) if switches else set(), {lessons.group(1)} if lessons else set(),
            names(off.group(1)) if off else set())


def manual_settings():
    """The same, from the entries of the manual page's settings list."""
    text = read("desktop/tarvenna.6")
    block = text[text.index("is a comment:\n.RS\n"):]
    block, after = block[:block.index("\n.RE\n")], block[block.index("\n.RE\n"):]
    switches, others = set(), set()
    for entry in block.split("\n.TP\n")[1:]:
        head, _, rest = entry.partition("\n")
        keys = {word.replace("\\-", "-") for word in re.findall(r'(?<![\\"])\b([a-z][a-z\\-]*[a-z])\b(?!")', head.split(" ", 1)[1])}
        (switches if rest.startswith(".B on\nor\n.BR off") else others).update(keys)
    off = re.search(r"All are on but\n((?:\.BR? \S+.*\n)+)", after)
    off_keys = {line.split()[1].replace("\\-", "-") for line in off.group(1).splitlines()} if off else set()
    return switches, others, off_keys


def main():
    listed = the_list()
    wanted = ({k for k, (kind, _) in listed.items() if kind == "OnOff"},
              {k for k, (kind, _) in listed.items() if kind == "Lessons"},
              {k for k, (kind, on) in listed.items() if kind == "OnOff" and not on})
    faults = []
    if not listed:
        faults.append("no rows found in settingsList")
    for where, found in (("the README", readme_settings()), ("the manual page", manual_settings())):
        for what, have, want in zip(("switches", "lesson lists", "switches off by default"), found, wanted):
            if have != want:
                faults.append(f"{where} gives the {what} {sorted(have)}, the game's list {sorted(want)}")
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    print(f"the README and the manual describe the {len(listed)} settings of the game's list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
