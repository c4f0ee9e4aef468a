#!/usr/bin/env python3
"""Checks that the shared library exports its API alone: matchcount::common's two overloads.

    python3 tests/exports.py LIBRARY
"""

import subprocess
import sys


def main():
    listing = subprocess.run(["nm", "-DC", "--defined-only", sys.argv[1]], check=True,
                             capture_output=True, text=True).stdout
    names = sorted(line.split(" ", 2)[2] for line in listing.splitlines() if line.count(" ") >= 2)
    api = [name for name in names if name.startswith("matchcount::common(")]
    print("exports:", *names, sep="\n  ")
    if len(api) != 2 or len(names) != 2:
        sys.exit(f"exports: expected matchcount::common's two overloads alone, found {len(names)}")


if __name__ == "__main__":
    main()
