"""Random lists against a count worked out here with a Counter."""

import collections
import concurrent.futures
import os
import random
import unittest

import harness

WHITESPACE = [" ", "\t", "\n", "\v", "\f", "\r", "\r\n", "  \t"]


def oracle(first, second):
    return sum((collections.Counter(first) & collections.Counter(second)).values())


def random_case(rng):
    n = rng.choice([0, 1, 2, 3, 5, 10, 50, 300, 2000, rng.randrange(1, 20000)])
    low, high = rng.choice([(0, 0), (-1, 1), (-3, 3), (0, 10), (-100, 100), (-10**6, 10**6),
                            (-2**31, 2**31 - 1), (2**31 - 5, 2**31 - 1), (-2**31, -2**31 + 4)])
    first = [rng.randint(low, high) for _ in range(n)]
    # Often make the second list from the first, so that most values pair.
    if rng.random() < 0.5:
        second = [v if rng.random() < 0.7 else rng.randint(low, high) for v in first]
        rng.shuffle(second)
    else:
        second = [rng.randint(low, high) for _ in range(n)]
    return n, first, second


def render(rng, tokens):
    spaced = []
    for token in tokens:
        text = str(token)
        if rng.random() < 0.1:
            text = ("-" if token < 0 else rng.choice(["", "+"])) + "0" * rng.randint(1, 5) + \
                str(abs(token))
        spaced.append(text)
        spaced.append(rng.choice(WHITESPACE))
    return "".join(spaced).encode()


class Differential(unittest.TestCase):
    def test_against_counter(self):
        rng = random.Random(20261222)
        cases = []
        for trial in range(300):
            n, first, second = random_case(rng)
            data = render(rng, [n] + first + second + [rng.randint(-9, 9)])
            cases.append((trial, n, data, str(oracle(first, second)).encode()))
        # Through a pipe and from a file in turn; runs overlap, as under an emulator each start
        # mostly waits.
        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(lambda case: harness.run(case[2], via_file=case[0] % 2 == 1),
                                    cases))
        for (trial, n, _, count), result in zip(cases, results):
            with self.subTest(trial=trial, n=n):
                self.assertEqual((result.stdout, result.stderr, result.status), (count, b"", 0))

    def test_large_lists(self):
        rng = random.Random(7)
        n = 200_000
        # (range of the first list, range of the second, whether the first is sorted, values far
        # from the rest by their places in it): few keys are counted in tables, and a first list
        # that widens past them, slowly when sorted, goes back to a list part of the way
        # through. A list grouped as it is read, on the range of a sample of its first values,
        # counts a few values outside that apart, as sentinels at its ends, and is grouped again
        # once thousands fall outside. The last case holds the smallest value and many in the top
        # group, which builds with small sizes tally in slices up to the largest value.
        top = 2**31 - 1
        many_far = {place: 2**30 + place for place in range(n // 2, n // 2 + 5000)}
        for first_range, second_range, ordered, far in [
                ((-50_000, 50_000), (-50_000, 50_000), False, {}),
                ((-2**31, top), (-2**31, top), False, {}),
                ((-1000, 1000), (-10**6, 10**6), False, {}),
                ((0, 2**20), (-2**20, 0), False, {}),
                ((0, 9), (0, 9), False, {}),
                ((5, 5), (0, 10), False, {}),
                ((-10**6, 10**6), (-10**6, 10**6), True, {}),
                ((-10**6, 10**6), (-10**6, 10**6), False, {n - 1: top}),
                ((-10**6, 10**6), (-10**6, 10**6), False, {0: -2**31, 1: 3 * 10**8, n - 1: top}),
                ((-10**6, 10**6), (-10**6, 10**6), False, many_far),
                ((2**31 - 2**22, top), (2**31 - 2**22, top), False, {})]:
            first = [rng.randint(*first_range) for _ in range(n)]
            if first_range[0] == 2**31 - 2**22:
                first[n // 2] = -2**31
                first[:1000] = [top] * 1000
            if ordered:
                first.sort()
            for place, value in far.items():
                first[place] = value
            second = [rng.randint(*second_range) for _ in range(n)]
            # Some shared values, wherever the ranges allow, and the far values at most twice.
            second[::3] = first[::3]
            far_values = sorted(far.values())[:100]
            second[1:1 + 2 * len(far_values)] = far_values * 2
            data = harness.encode(n, *first, *second, 0, sep="\n")
            for via_file in (False, True):
                with self.subTest(first_range=first_range, second_range=second_range,
                                  ordered=ordered, far=len(far), via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.status),
                                     (str(oracle(first, second)).encode(), 0))


if __name__ == "__main__":
    unittest.main()
