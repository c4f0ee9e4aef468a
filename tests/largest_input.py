#!/usr/bin/env python3
"""The largest input the format allows: two lists of 2,147,483,647 distinct values over the whole
32-bit range, about 47 GB of text made on every CPU into a pipe. Checks the count against the one
the generator worked out, and that peak memory stays within the 8n bytes of the two lists and
256 MiB: about 17.4 GB, so it needs a machine with 24 GiB.

    python3 tests/largest_input.py BUILD_DIR [N]
"""

import os
import sys
import time

from large_input import check, count_piped


def main():
    build = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 2**31 - 1
    started = time.monotonic()
    out, err, status, peak, expected = count_piped(
        build, [os.path.join(build, "bench", "matchcount-generate-distinct"), str(n)])
    limit = 8 * n + (256 << 20)
    print(f"largest input: n={n} count={out} expected={expected} "
          f"peak={peak / 2**30:.2f} GiB (limit {limit / 2**30:.2f} GiB) "
          f"time={time.monotonic() - started:.0f} s status={status}")
    check("largest input", out, err, status, expected, peak, limit)


if __name__ == "__main__":
    main()
