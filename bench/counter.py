"""Counts the values two lists share with collections.Counter, for comparison."""

import sys
from collections import Counter


def main():
    tokens = sys.stdin.buffer.read().split()
    n = int(tokens[0])
    a = [int(t) for t in tokens[1:n + 1]]
    b = [int(t) for t in tokens[n + 1:2 * n + 1]]
    sys.stdout.write(str(sum((Counter(a) & Counter(b)).values())))


main()
