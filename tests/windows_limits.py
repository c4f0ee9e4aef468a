#!/usr/bin/env python3
"""The 32-bit Windows build at the edge of its address space, under Wine: two lists of
200,000,000 entries are counted, and a length of 400,000,000 ends, once the input gets that far,
with "matchcount: out of memory" and status 1, never a crash.

    python3 tests/windows_limits.py BUILD_DIR WINDOWS_BUILD_DIR

BUILD_DIR holds the native generator, WINDOWS_BUILD_DIR matchcount.exe; wine must be on the path.
"""

import os
import subprocess
import sys


def run(build, exe, n):
    generator = subprocess.Popen([os.path.join(build, "bench", "matchcount-generate"), str(n),
                                  "10000000", "1", "one"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    counter = subprocess.Popen(["wine", exe], stdin=generator.stdout, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    generator.stdout.close()
    out, err = counter.communicate()
    generator.wait()
    return out, err.replace(b"\r\n", b"\n"), counter.returncode, generator.stderr.read().strip()


def main():
    build, windows = sys.argv[1], sys.argv[2]
    exe = os.path.join(windows, "matchcount.exe")
    out, err, status, expected = run(build, exe, 200_000_000)
    print(f"windows limits: n=200000000 count={out.decode()} expected={expected.decode()} "
          f"status={status}")
    # The generator tells the count once it has written every entry; without it, nothing ran.
    if not expected or (out, err, status) != (expected, b"", 0):
        sys.exit(f"windows limits: wrong outcome at 200,000,000: {out!r} {err!r} {status}")
    out, err, status, _ = run(build, exe, 400_000_000)
    print(f"windows limits: n=400000000 stderr={err!r} status={status}")
    if (out, err, status) != (b"", b"matchcount: out of memory\n", 1):
        sys.exit(f"windows limits: wrong outcome at 400,000,000: {out!r} {err!r} {status}")


if __name__ == "__main__":
    main()
