"""The count reaches a reader that holds the pipe open, before the closing value is sent."""

import collections
import os
import select
import subprocess
import time
import unittest

import harness

WAIT = 60


class Session:
    """matchcount on a pipe that stays open until the test closes it."""

    def __init__(self):
        self.child = subprocess.Popen(harness.COMMAND, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def send(self, data):
        self.child.stdin.write(data)
        self.child.stdin.flush()

    def read(self, stream, size):
        """Waits until size bytes have come out of the stream, or it ends."""
        got = b""
        deadline = time.monotonic() + WAIT
        while len(got) < size and time.monotonic() < deadline:
            ready, _, _ = select.select([stream], [], [], deadline - time.monotonic())
            if not ready:
                break
            chunk = os.read(stream.fileno(), size - len(got))
            if not chunk:
                break
            got += chunk
        return got

    def running_after(self, seconds):
        try:
            self.child.wait(seconds)
        except subprocess.TimeoutExpired:
            return True
        return False

    def finish(self, data=b""):
        out, err = self.child.communicate(data, timeout=WAIT)
        return out, err, self.child.returncode


class Interactive(unittest.TestCase):
    def test_count_arrives_before_the_closing_value(self):
        for lists in (b"3\n1 2 2\n2 5 1\n", b"3 1 2 2 2 5 1 ", b"0\n"):
            with self.subTest(lists=lists):
                session = Session()
                session.send(lists)
                count = session.read(session.child.stdout, 1)
                self.assertEqual(count, b"2" if lists != b"0\n" else b"0")
                self.assertTrue(session.running_after(0.3), "ended without its closing value")
                session.send(b"\n\n")
                self.assertTrue(session.running_after(0.3), "blank lines are not a closing value")
                self.assertEqual(session.finish(b"9\n"), (b"", b"", 0))

    def test_count_of_long_lists_arrives_before_the_closing_value(self):
        # Long enough for the lists to be read in windows on every thread. Where the last entries
        # are one digit long, the last windows hold a byte or two each.
        n = 100_000
        first = [i % 1000 for i in range(n)]
        for second in ([i % 1500 for i in range(n)], [i % 10 for i in range(n)]):
            common = str(sum((collections.Counter(first) & collections.Counter(second)).values()))
            common = common.encode()
            with self.subTest(last=second[-1]):
                session = Session()
                session.send(harness.encode(n, *first, *second) + b"\n")
                self.assertEqual(session.read(session.child.stdout, len(common)), common)
                self.assertTrue(session.running_after(0.3), "ended without its closing value")
                self.assertEqual(session.finish(b"9\n"), (b"", b"", 0))

    def test_bad_input_is_reported_without_waiting_for_more(self):
        # Long lists are read on every thread, with the pipe read ahead, and the rest of them
        # never comes.
        n = 100_000
        long_lists = harness.encode(n, *range(n), *range(n // 2)) + b" x7\n"
        for data, message in ((b"-3\n", b'the length: "-3" is negative'),
                              (b"2 5 x7\n", b'entry 2 of the first list: "x7" is not an integer'),
                              (b"1 5 99999999999 ", b'"99999999999" is out of range'),
                              (long_lists, b'entry 50001 of the second list: "x7" is not')):
            with self.subTest(data=data):
                session = Session()
                session.send(data)
                line = session.read(session.child.stderr, 200)
                self.assertIn(message, line)
                out, _, status = session.finish()
                self.assertEqual((out, status), (b"", 1))


if __name__ == "__main__":
    unittest.main()
