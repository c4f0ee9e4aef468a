#!/usr/bin/env python3
"""Checks the engine's layout against the stages that src/CMakeLists.txt declares.

    python3 .ci/stages.py [SRC_DIR]

Each folder of src/ is a stage, declared in src/CMakeLists.txt in order, lowest first, and in
its own CMakeLists.txt with the stages it uses: matchcount_stage(NAME USES A B ... SOURCES ...).
A stage may use only stages declared before it, and a file may include, of the engine's headers,
only those of its own stage, of the stages its stage uses, and src/tuning.hpp; only the library
stage includes the public header. Every file opens with one line that says what it does, and
none is longer than 250 lines. Prints each breach and exits 1 if there is any.
"""

import os
import re
import sys

LONGEST = 250
BASE = "tuning.hpp"
PUBLIC = "matchcount/"


def declared(src):
    """The stages in order, and what each uses."""
    with open(os.path.join(src, "CMakeLists.txt")) as listing:
        order = re.findall(r"^add_subdirectory\((\w+)\)", listing.read(), re.M)
    uses = {}
    for stage in order:
        with open(os.path.join(src, stage, "CMakeLists.txt")) as listing:
            found = re.search(r"matchcount_stage\(\s*(\w+)(.*?)\)", listing.read(), re.S)
        if not found or found.group(1) != stage:
            sys.exit(f"src/{stage}/CMakeLists.txt does not declare matchcount_stage({stage} ...)")
        words = found.group(2).split()
        listed = words[words.index("USES") + 1:] if "USES" in words else []
        uses[stage] = set(listed[:listed.index("SOURCES")] if "SOURCES" in listed else listed)
    return order, uses


def breaches(src):
    order, uses = declared(src)
    found = []
    for stage in order:
        for used in sorted(uses[stage]):
            if used not in order or order.index(used) >= order.index(stage):
                found.append(f"src/{stage}/CMakeLists.txt: uses {used}, which is not below it")
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".hpp")):
                continue
            path = os.path.join(folder, name)
            shown = os.path.relpath(path, os.path.dirname(src))
            stage = os.path.relpath(folder, src).split(os.sep)[0]
            with open(path, encoding="utf-8") as source:
                lines = source.read().splitlines()
            if not lines or not lines[0].startswith("// "):
                found.append(f"{shown}:1: does not open with a line that says what it does")
            if len(lines) > LONGEST:
                found.append(f"{shown}: {len(lines)} lines, more than {LONGEST}")
            if stage not in uses:
                if name != BASE:
                    found.append(f"{shown}: lies in no stage")
                continue
            for number, line in enumerate(lines, 1):
                included = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                if not included:
                    continue
                header = included.group(1)
                target = header.split("/")[0] if "/" in header else None
                if header == BASE or target == stage or target in uses[stage]:
                    continue
                if header.startswith(PUBLIC) and stage == "library":
                    continue
                why = (f"stage {target} is not one that {stage} uses" if target in uses
                       else "not a header of a stage")
                found.append(f"{shown}:{number}: includes {header}: {why}")
    return found


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src")
    found = breaches(src)
    for breach in found:
        print(breach)
    if found:
        sys.exit(1)
    print(f"stages: every include in {os.path.relpath(src)} keeps to the declared order")


if __name__ == "__main__":
    main()
