#!/usr/bin/env python3
"""The Windows builds at their limits, under Wine. The 32-bit build at the edge of its address
space: two lists of 150,000,000 distinct values over the whole 32-bit range are counted, and
lists of 400,000,000 end, once the input gets that far, with "matchcount: out of memory" and
status 1, never a crash. The 64-bit
build, when given, with the largest input the format allows: two lists of 2,147,483,647 distinct
values over the whole 32-bit range through a pipe, counted right within the 8n bytes of the two
lists and 256 MiB, as on Linux.

    python3 tests/windows_limits.py BUILD_DIR WIN32_BUILD_DIR [WIN64_BUILD_DIR [N]]

BUILD_DIR holds the native generators, the others matchcount.exe; wine must be on the path, and
the 64-bit loader at /usr/lib/wine/wine64, with WINE64PREFIX naming a 64-bit prefix.
"""

import os
import subprocess
import sys
import time

from large_input import check, count_piped

WINE64 = "/usr/lib/wine/wine64"


def run(build, exe, n):
    generator = subprocess.Popen([os.path.join(build, "bench", "matchcount-generate-distinct"),
                                  str(n)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    counter = subprocess.Popen(["wine", exe], stdin=generator.stdout, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    generator.stdout.close()
    out, err = counter.communicate()
    generator.wait()
    return out, err, counter.returncode, generator.stderr.read().strip()


def check_win32(build, windows):
    exe = os.path.join(windows, "matchcount.exe")
    out, err, status, expected = run(build, exe, 150_000_000)
    print(f"windows limits: n=150000000 count={out.decode()} expected={expected.decode()} "
          f"status={status}")
    # The generator tells the count once it has written every entry; without it, nothing ran.
    if not expected or (out, err, status) != (expected, b"", 0):
        sys.exit(f"windows limits: wrong outcome at 150,000,000: {out!r} {err!r} {status}")
    out, err, status, _ = run(build, exe, 400_000_000)
    print(f"windows limits: n=400000000 stderr={err!r} status={status}")
    if (out, err, status) != (b"", b"matchcount: out of memory\r\n", 1):
        sys.exit(f"windows limits: wrong outcome at 400,000,000: {out!r} {err!r} {status}")


def check_win64(build, windows, n):
    started = time.monotonic()
    os.environ.update(WINEARCH="win64", WINEPREFIX=os.environ["WINE64PREFIX"])
    out, err, status, peak, expected = count_piped(
        build, [os.path.join(build, "bench", "matchcount-generate-distinct"), str(n)],
        [WINE64, os.path.join(windows, "matchcount.exe")])
    limit = 8 * n + (256 << 20)
    print(f"windows limits, 64-bit: n={n} count={out} expected={expected} "
          f"peak={peak / 2**30:.2f} GiB (limit {limit / 2**30:.2f} GiB) "
          f"time={time.monotonic() - started:.0f} s status={status}")
    check("windows limits, 64-bit", out, err, status, expected, peak, limit)


def main():
    build, win32 = sys.argv[1], sys.argv[2]
    check_win32(build, win32)
    if len(sys.argv) > 3:
        check_win64(build, sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 2**31 - 1)


if __name__ == "__main__":
    main()
