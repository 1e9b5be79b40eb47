#!/usr/bin/python3
# settings_list_test.py -- the settings the README and the manual page describe are the game's list
# of them (settingsList in additions/extras.h): the same keys, the same kinds, the same choices, the same defaults
import os
import re
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
ROW = re.compile(r'\{\.key = "([a-z-]+)", \.kind = SettingKind::(\w+)(.*?)\}(?=,\s*(?:\{|$))', re.S)
NAMES = r'inline constexpr const char\* {}\[\w*\] = \{{(.*?)\}};'


def read(path):
    with open(os.path.join(REPO, path)) as file:
        return file.read()


def the_list():
    """{key: (kind, on by default, choices)} from the game's own list; a choice's default is its first."""
    text = read("additions/extras.h")
    rows = text[text.index("settingsList[]"):]
    rows = rows[rows.index("{") + 1:rows.index("};")].strip()
    listed = {}
    for key, kind, fields in ROW.findall(rows):
        default = re.search(r"\.onByDefault = (true|false)", fields)
        choices = re.search(r"\.choices = (\w+)", fields)
        names = []
        if choices:
            found = re.search(NAMES.format(choices.group(1)), text, re.S)
            names = re.findall(r'"([^"]+)"', found.group(1)) if found else []
        listed[key] = (kind, bool(default) and default.group(1) == "true", tuple(names))
    return listed


def names(text):
    return set(re.findall(r"`([a-z0-9-]+)`", text))


def readme_settings():
    """(switches, lesson keys, keys off by default, {choice key: its names, default first}) as the
    README's settings paragraph gives them."""
    text = read("README.md")
    text = " ".join(text[text.index("The settings are kept in"):text.index("## Build by hand")].split())
    switches = re.search(r"((?:`[a-z-]+`(?:, | and ))+`[a-z-]+`), each `on` or `off`", text)
    lessons = set(re.findall(r"`([a-z-]+)`, the lessons already (?:shown|learnt)", text))
    off = re.search(r"all on but ((?:`[a-z-]+`(?:, | and )?)+)", text)
    choices = {key: tuple(re.findall(r"`([a-z0-9-]+)`", values))
               for key, values in re.findall(r"`([a-z-]+)`, one of ((?:`[a-z0-9-]+`(?: \(the default\))?(?:, | or )?)+)", text)}
    return (names(switches.group(1)) if switches else set(), lessons,
            names(off.group(1)) if off else set(), choices)


def manual_settings():
    """The same, from the entries of the manual page's settings list."""
    text = read("desktop/tarvenna.6")
    block = text[text.index("is a comment:\n.RS\n"):]
    block, after = block[:block.index("\n.RE\n")], block[block.index("\n.RE\n"):]
    switches, lessons, choices = set(), set(), {}
    for entry in block.split("\n.TP\n")[1:]:
        head, _, rest = entry.partition("\n")
        keys = {word.replace("\\-", "-") for word in re.findall(r'(?<![\\"])\b([a-z][a-z\\-]*[a-z])\b(?!")', head.split(" ", 1)[1])}
        if rest.startswith(".B on\nor\n.BR off"):
            switches.update(keys)
        elif rest.startswith("one of\n"):
            values = rest[len("one of\n"):rest.index(":")] if ":" in rest else ""
            for key in keys:
                choices[key] = tuple(word.replace("\\-", "-") for word in re.findall(r"^\.BR? (\S+)", values, re.M))
        else:
            lessons.update(keys)
    off = re.search(r"All are on but\n((?:\.BR? \S+.*\n)+)", after)
    off_keys = {line.split()[1].replace("\\-", "-") for line in off.group(1).splitlines()} if off else set()
    return switches, lessons, off_keys, choices


def main():
    listed = the_list()
    wanted = ({k for k, (kind, _, _) in listed.items() if kind == "OnOff"},
              {k for k, (kind, _, _) in listed.items() if kind == "Lessons"},
              {k for k, (kind, on, _) in listed.items() if kind == "OnOff" and not on},
              {k: names for k, (kind, _, names) in listed.items() if kind == "Choice"})
    faults = []
    if not listed:
        faults.append("no rows found in settingsList")
    if set(kind for kind, _, _ in listed.values()) != {"OnOff", "Lessons", "Choice"}:
        faults.append(f"the rows of settingsList were not all read: {sorted(listed)}")
    for where, found in (("the README", readme_settings()), ("the manual page", manual_settings())):
        for what, have, want in zip(("switches", "lesson lists", "switches off by default",
                                     "choices (default first)"), found, wanted):
            if have != want:
                faults.append(f"{where} gives the {what} {sorted(have.items()) if isinstance(have, dict) else sorted(have)}, "
                              f"the game's list {sorted(want.items()) if isinstance(want, dict) else sorted(want)}")
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        return 1
    print(f"the README and the manual describe the {len(listed)} settings of the game's list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
