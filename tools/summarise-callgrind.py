#!/usr/bin/env python3
"""Sums a callgrind profile by shared object: where the instructions went.

Usage: summarise-callgrind.py PROFILE [OURS]
OURS names the object holding the game's own code (the benchmark binary links it statically);
its functions are listed too. Code the driver compiles at run time shows as "???".
"""
import collections
import re
import subprocess
import sys

LINE = re.compile(r"\s*([\d,]+) \([ \d.]+%\)\s+(\S+?):(.*) \[(.*)\]\s*$")


def main():
    profile = sys.argv[1]
    ours = sys.argv[2] if len(sys.argv) > 2 else None
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", profile],
                             capture_output=True, text=True, check=True).stdout
    by_object = collections.Counter()
    our_functions = collections.Counter()
    for line in listing.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        shared_object = match.group(4).split("/")[-1]
        by_object[shared_object] += count
        if shared_object == ours:
            our_functions[match.group(3)] += count
    total = sum(by_object.values())
    if total == 0:
        sys.exit("no instructions in " + profile)
    print(f"{total:>16,}  instructions in all")
    for name, count in by_object.most_common(8):
        print(f"{count:>16,}  {100 * count / total:6.2f}%  {name}")
    if ours:
        print(f"\nin {ours}:")
        for name, count in our_functions.most_common(10):
            print(f"{count:>16,}  {100 * count / total:6.2f}%  {name}")


if __name__ == "__main__":
    main()
