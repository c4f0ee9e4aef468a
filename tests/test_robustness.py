"""Garbage, mutations and extremes: every run ends in a count or in one clear error."""

import collections
import concurrent.futures
import os
import random
import resource
import sys
import tempfile
import unittest

import harness


def run_in_address_space(data, kib, *, cpus=None, via_file=False):
    """(stdout, stderr, status) of a run on data with at most `kib` KiB of address space, on
    `cpus` if given, through a pipe or from a file."""
    def limit():
        if cpus:
            os.sched_setaffinity(0, cpus)
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

    def run(**stdin):
        return harness.complete(harness.COMMAND, capture_output=True, preexec_fn=limit,
                                timeout=harness.TIMEOUT, **stdin)

    if via_file:
        with tempfile.TemporaryFile() as file:
            file.write(data)
            file.seek(0)
            done = run(stdin=file)
    else:
        done = run(input=data)
    return done.stdout, done.stderr, done.returncode


def random_input(rng):
    kind = rng.random()
    if kind < 0.3:
        return bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 64)))
    if kind < 0.45:
        alphabet = b"0123456789+- \n\t\r\v\f\x00x"
        return bytes(rng.choice(alphabet) for _ in range(rng.randrange(0, 64)))
    # A valid input, then mutated a few times.
    n = rng.randrange(0, 12)
    tokens = [n] + [rng.randint(-3, 3) for _ in range(2 * n)] + [rng.randint(0, 9)]
    data = bytearray(b" ".join(str(t).encode() for t in tokens))
    for _ in range(rng.randrange(0, 4)):
        choice = rng.random()
        at = rng.randrange(0, len(data) + 1)
        if choice < 0.3 and data:
            del data[min(at, len(data) - 1)]
        elif choice < 0.6:
            data[at:at] = bytes([rng.choice(b"0123456789+- \n\x00\xffx")])
        elif choice < 0.8:
            data[at:at] = rng.choice([b"2147483648", b"-2147483649", b"99999999999999", b"0x1"])
        else:
            data = data[:at]
    return bytes(data)


class Robustness(unittest.TestCase):
    def check(self, data, result=None):
        """The run ends as an independent reading of the input says: the count, or the one
        error line, naming the line, the item and the token."""
        result = result or harness.run(data)
        self.assertEqual((result.stdout, result.stderr, result.status), harness.expected(data),
                         data[:200])

    def test_random_and_mutated_inputs(self):
        rng = random.Random(4)
        inputs = [random_input(rng) for _ in range(3000)]
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(harness.run, inputs))
        for data, result in zip(inputs, results):
            self.check(data, result)

    def test_nul_bytes(self):
        for data in (b"\x00", b"1\x00 5 5", b"1 5\x005", b"1 5 5\x00", b"\x00" * 5000,
                     b"2 1 2 1 2" + b"\x00" * 3):
            with self.subTest(data=data[:20]):
                self.check(data)

    def test_a_million_digits(self):
        digits = b"1" * 1_000_000
        zeros = b"0" * 1_000_000 + b"3"
        for data in (digits, b"1 " + digits, b"1 5 " + digits, b"1 5 5 " + digits,
                     b"1 " + zeros + b" 3 0", zeros + b" 1 2 3 1 2 3 0", b"-" + zeros):
            with self.subTest(data=data[:12] + b"..." + data[-12:]):
                self.check(data)

    def test_lengths_the_input_does_not_back(self):
        for data in (b"2147483647", b"2147483647 1 2 3", b"1000000 " + b"7 " * 1000,
                     b"65537 " + b"1 " * 65537 + b"1 " * 100):
            with self.subTest(data=data[:24]):
                self.check(data)

    @unittest.skipUnless(sys.platform == "linux" and len(harness.COMMAND) == 1,
                         "limits the address space of a native Linux binary")
    def test_a_length_the_input_does_not_back_takes_little_room(self):
        # The first list spreads too wide to count, so it is grouped as it is read: its groups'
        # room grows with the entries that arrive, not with the length, and the run ends as the
        # input does even where the address space could not hold the room for the length.
        rng = random.Random(9)
        data = harness.encode(2**31 - 1, *[rng.randrange(-10**6, 10**6) for _ in range(300_000)])
        if run_in_address_space(b"1 5 5", 1 << 20, via_file=True) != (b"1", b"", 0):
            self.skipTest("the binary does not run under a 1 GiB limit, as under a sanitizer")
        self.assertEqual(run_in_address_space(data, 1 << 20, via_file=True),
                         harness.expected(data))

    @unittest.skipUnless(sys.platform == "linux" and len(harness.COMMAND) == 1,
                         "limits the address space of a native Linux binary")
    def test_tight_address_space(self):
        # Somewhere in this range of limits the second thread starts and then an allocation fails,
        # on one thread or the other; the run must say so, and never crash or print a wrong count.
        rng = random.Random(7)
        n = 300_000
        values = [rng.randrange(-10**7, 10**7) for _ in range(2 * n)]
        data = harness.encode(n, *values, 0)
        common = sum((collections.Counter(values[:n]) & collections.Counter(values[n:])).values())

        # Each thread takes address space for its stack and its buffers, so the runs that must
        # pass through both outcomes keep to two CPUs; the others may use every CPU.
        cpus = sorted(os.sched_getaffinity(0))

        def run_limited(kib, two_cpus=True):
            return run_in_address_space(data, kib, cpus=cpus[:2] if two_cpus else None)

        if run_limited(1 << 20) != (str(common).encode(), b"", 0):
            self.skipTest("the binary does not run under a 1 GiB limit, as under a sanitizer")
        expected = ((str(common).encode(), b"", 0), (b"", harness.E + b"out of memory\n", 1))
        outcomes = set()
        for kib in range(8 << 10, 32 << 10, 256):
            with self.subTest(kib=kib):
                outcome = run_limited(kib)
                self.assertIn(outcome, expected)
                outcomes.add(outcome[2])
        self.assertEqual(outcomes, {0, 1}, "no limit in the range made an allocation fail")
        for kib in range(8 << 10, 320 << 10, 8 << 10):
            with self.subTest(kib=kib, every_cpu=True):
                self.assertIn(run_limited(kib, two_cpus=False), expected)

    def test_every_whitespace_and_crlf(self):
        for space in (b" ", b"\t", b"\n", b"\v", b"\f", b"\r", b"\r\n", b" \t\n\v\f\r"):
            with self.subTest(space=space):
                self.check(space.join([b"3", b"1", b"2", b"2", b"2", b"5", b"1", b"9"]) + space)
                self.check(space + space.join([b"2", b"x"]))


if __name__ == "__main__":
    unittest.main()
