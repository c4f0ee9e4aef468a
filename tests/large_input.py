#!/usr/bin/env python3
"""Two lists of 100,000,000 entries made on the fly into a pipe, once uniform in +-10^7 (about
1.7 GB of text) and once distinct over the whole 32-bit range (about 2.2 GB), the hardest to
hold, and the latter also from a file, whose windows are cut by each thread's pace: checks each
count against the one the generator worked out, and that peak memory stays within the 8n bytes
of the two lists and 32 MiB, on every CPU the tests may use.

    python3 tests/large_input.py BUILD_DIR [N]
"""

import os
import subprocess
import sys
import tempfile


def run_counter(command, stdin):
    """Runs the counter's command on stdin; returns its output, error output, exit status and peak
    memory in bytes."""
    counter = subprocess.Popen(command, stdin=stdin,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = counter.stdout.read()
    err = counter.stderr.read()
    _, status, usage = os.wait4(counter.pid, 0)
    return out.decode(), err, os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024


def count_piped(build, generator_args, command=None):
    """Pipes the generator's output into matchcount, or into another command that counts;
    returns what run_counter() does, and the count the generator worked out."""
    generator = subprocess.Popen(generator_args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    result = run_counter(command or [os.path.join(build, "matchcount")], generator.stdout)
    # The generator's writes fail from here on if matchcount stopped reading early.
    generator.stdout.close()
    expected = generator.stderr.read().decode().strip()
    if generator.wait() != 0:
        sys.exit(f"{generator_args[0]} failed")
    return (*result, expected)


def count_from_file(build, generator_args):
    """The same with the generator's output written to a file first, which matchcount then reads
    on its standard input."""
    with tempfile.TemporaryFile() as lists:
        done = subprocess.run(generator_args, stdout=lists, stderr=subprocess.PIPE, check=True)
        lists.seek(0)
        result = run_counter([os.path.join(build, "matchcount")], lists)
    return (*result, done.stderr.decode().strip())


def check(name, out, err, status, expected, peak, limit):
    """Exits with a message naming the check unless the run counted right, cleanly, within limit
    bytes."""
    if out != expected or err or status != 0:
        sys.exit(f"{name}: wrong outcome: {out!r} {err!r}")
    if peak > limit:
        sys.exit(f"{name}: peak memory {peak} bytes is over {limit}")


def main():
    build = sys.argv[1]
    n = sys.argv[2] if len(sys.argv) > 2 else "100000000"
    limit = 8 * int(n) + (32 << 20)
    generators = {
        "uniform": [os.path.join(build, "bench", "matchcount-generate"), n, "10000000", "12345"],
        "full range": [os.path.join(build, "bench", "matchcount-generate-distinct"), n],
    }
    runs = [(shape, generator, count_piped) for shape, generator in generators.items()]
    runs.append(("full range, from a file", generators["full range"], count_from_file))
    for shape, generator, count in runs:
        out, err, status, peak, expected = count(build, generator)
        print(f"large input, {shape}: n={n} count={out} expected={expected} "
              f"peak={peak / 2**20:.1f} MiB (limit {limit / 2**20:.1f} MiB) status={status}")
        check(f"large input, {shape}", out, err, status, expected, peak, limit)


if __name__ == "__main__":
    main()
