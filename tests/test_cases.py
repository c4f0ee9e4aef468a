"""End-to-end cases: exact stdout bytes, stderr and exit status of the built binary."""

import os
import socket
import struct
import subprocess
import threading
import unittest

import harness

E = harness.E


def reset_connection(data):
    """The near end of a loopback connection whose far end sends data and then resets it."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        near = socket.create_connection(server.getsockname())
        far, _ = server.accept()

    def send_and_reset():
        with far:
            far.sendall(data)
            far.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

    threading.Thread(target=send_and_reset, daemon=True).start()
    return near


# Thirty entries one or two digits long, after a line end, and a line end: 90 bytes.
LONG = b"\n" + b" ".join(str(i % 97).encode() for i in range(30)).ljust(88) + b"\n"

# (input, stdout, stderr, status)
CASES = [
    # The count, with nothing around it.
    (b"3\n1 2 2\n2 5 1\n9\n", b"2", b"", 0),
    (b"1 5 5 4", b"1", b"", 0),
    (b"0 7", b"0", b"", 0),
    (b"0", b"0", b"", 0),
    (b"2 1 2 3 4 9", b"0", b"", 0),
    (b"4 1 1 1 1 1 1 1 1 0", b"4", b"", 0),
    (b"3 7 7 7 7 1 7 0", b"2", b"", 0),
    (b"3 1 1 2 1 2 2 0", b"2", b"", 0),
    (b"2 -4 3 3 -4 0", b"2", b"", 0),
    (b"1 -2147483648 -2147483648 0", b"1", b"", 0),
    (b"2 2147483647 -2147483648 -2147483648 2147483647 0", b"2", b"", 0),
    # Zero is a value like any other.
    (b"2 0 0 5 6 1", b"0", b"", 0),
    (b"2 5 6 0 0 1", b"0", b"", 0),
    (b"2 0 3 3 0 1", b"2", b"", 0),
    (b"2 0 0 0 5 1", b"1", b"", 0),
    # Number syntax: signs, leading zeros, and a read that stops where the number does.
    (b"2 +3 007 7 3 1", b"2", b"", 0),
    (b"2 -0 +0 0 0 1", b"2", b"", 0),
    (b"2 1-2 -2 1 0", b"2", b"", 0),
    (b"+0002 000000000000000000000000000005 5 5 5 1", b"2", b"", 0),
    (b"1\t5\v5\f1\r\n", b"1", b"", 0),
    (b"1\r\n5\r\n5\r\n1\r\n", b"1", b"", 0),
    # The closing value may be missing or anything at all.
    (b"1 5 5", b"1", b"", 0),
    (b"1 5 5\n", b"1", b"", 0),
    (b"1 5 5 x", b"1", b"", 0),
    (b"1 5 5 99999999999999999999", b"1", b"", 0),
    (b"1 5 5 - 1", b"1", b"", 0),
    (b"1 5 5 1 and then anything \xff", b"1", b"", 0),
    # A bad length.
    (b"", b"", E + b"input ended before the length\n", 1),
    (b" \n\t ", b"", E + b"input ended before the length\n", 1),
    (b"x", b"", E + b'line 1: the length: "x" is not an integer\n', 1),
    (b"\n\n  abc def", b"", E + b'line 3: the length: "abc" is not an integer\n', 1),
    (b"-3 1 2 3", b"", E + b'line 1: the length: "-3" is negative\n', 1),
    (b"-2147483648", b"", E + b'line 1: the length: "-2147483648" is negative\n', 1),
    (b"\n  -3 1 2 3", b"", E + b'line 2: the length: "-3" is negative\n', 1),
    (b"  -03\t1", b"", E + b'line 1: the length: "-03" is negative\n', 1),
    (b"2147483648 1", b"", E + b'line 1: the length: "2147483648" is out of range\n', 1),
    (b"0x12 1 2", b"0", b"", 0),
    (b"3.5 1 2 3", b"", E + b'line 1: entry 1 of the first list: ".5" is not an integer\n', 1),
    # A bad entry, or too few.
    (b"2 5 x", b"", E + b'line 1: entry 2 of the first list: "x" is not an integer\n', 1),
    (b"2\n5 6\n7 x7 8", b"", E + b'line 3: entry 2 of the second list: "x7" is not an integer\n', 1),
    (b"1 0x12 1", b"", E + b'line 1: entry 1 of the second list: "x12" is not an integer\n', 1),
    (b"2 1,2 3", b"", E + b'line 1: entry 2 of the first list: ",2" is not an integer\n', 1),
    (b"1 - 5", b"", E + b'line 1: entry 1 of the first list: "-" is not an integer\n', 1),
    (b"1 +-5", b"", E + b'line 1: entry 1 of the first list: "+-5" is not an integer\n', 1),
    (b"1 5 +", b"", E + b'line 1: entry 1 of the second list: "+" is not an integer\n', 1),
    (b"1 -2147483649 1", b"", E + b'line 1: entry 1 of the first list: "-2147483649" is out of range\n', 1),
    (b"1 1 2147483648x", b"", E + b'line 1: entry 1 of the second list: "2147483648" is out of range\n', 1),
    (b"3 1 2", b"", E + b"input ended after 2 of 3 entries of the first list\n", 1),
    (b"1 2", b"", E + b"input ended after 0 of 1 entry of the second list\n", 1),
    (b"5 1 2 3 4 5 1 2 3 4", b"", E + b"input ended after 4 of 5 entries of the second list\n", 1),
    # What a bad token looks like in the message.
    (b"1 \x00", b"", E + b'line 1: entry 1 of the first list: "\\x00" is not an integer\n', 1),
    (b'1 a"b\\c\x7f\xc3\xa9 1', b"",
     E + b'line 1: entry 1 of the first list: "a\\"b\\\\c\\x7f\\xc3\\xa9" is not an integer\n', 1),
    (b"1 " + b"y" * 100, b"", E + b'line 1: entry 1 of the first list: "' + b"y" * 40 + b'..." is not an integer\n', 1),
    (b"1 " + b"9" * 100, b"", E + b'line 1: entry 1 of the first list: "' + b"9" * 40 + b'..." is out of range\n', 1),
    (b"1 " + b"y" * 40 + b" 1", b"", E + b'line 1: entry 1 of the first list: "' + b"y" * 40 + b'" is not an integer\n', 1),
    # The token alone, however long the input: the vector scans read 64 bytes at a time, and may
    # read a number and the whitespace after it at once.
    (b"-641747       \n\n\n " + LONG, b"", E + b'line 1: the length: "-641747" is negative\n', 1),
    (b"-3\r\n" + LONG, b"", E + b'line 1: the length: "-3" is negative\n', 1),
    (b"-" + b"0" * 50 + b"3 " + LONG, b"", E + b'line 1: the length: "-' + b"0" * 39 + b'..." is negative\n', 1),
    (b"-03 \t" + LONG, b"", E + b'line 1: the length: "-03" is negative\n', 1),
    (b"-3x" + LONG, b"", E + b'line 1: the length: "-3" is negative\n', 1),
    (b"99999999999\r\n" + LONG, b"", E + b'line 1: the length: "99999999999" is out of range\n', 1),
    (b"30 " + LONG + b"-99999999999\r\n" + LONG, b"",
     E + b'line 3: entry 1 of the second list: "-99999999999" is out of range\n', 1),
    (b"31 " + LONG[:-3] + b"x7\t\n" + LONG, b"",
     E + b'line 2: entry 31 of the first list: "x7" is not an integer\n', 1),
]


class Cases(unittest.TestCase):
    def test_table(self):
        for data, stdout, stderr, status in CASES:
            for via_file in (False, True):
                with self.subTest(data=data[:60], via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (stdout, harness.lines(stderr), status))

    def test_spread_over_lines_makes_no_difference(self):
        tokens = [4, 1, -2, 3, 3, 3, 3, -2, 8, 6]
        for sep in (" ", "\n", "\r\n", "\t", " \n\v\f\r\t "):
            with self.subTest(sep=sep):
                result = harness.run(harness.encode(*tokens, sep=sep))
                self.assertEqual((result.stdout, result.status), (b"3", 0))

    def test_arguments_are_ignored(self):
        result = harness.run(b"1 5 5 0", args=("--help", "-x", "input.txt"))
        self.assertEqual((result.stdout, result.stderr, result.status), (b"1", b"", 0))

    def test_line_numbers_count_every_line_feed(self):
        data = b"3\r\n1\n\n2\n3\n\n\n1\n2\nthree\n"
        result = harness.run(data)
        self.assertEqual(result.stderr, harness.lines(
            E + b'line 10: entry 3 of the second list: "three" is not an integer\n'))

    def test_tokens_across_buffer_refills(self):
        # Well over one read's worth, with a bad entry at the very end.
        n = 300_000
        values = [(i * 7919) % 1000003 - 500000 for i in range(n)]
        body = harness.encode(n, *values, *values)
        for via_file in (False, True):
            with self.subTest(via_file=via_file):
                result = harness.run(body + b" 0", via_file=via_file)
                self.assertEqual((result.stdout, result.status), (str(n).encode(), 0))
                result = harness.run(body.rsplit(b" ", 1)[0] + b" q", via_file=via_file)
                self.assertEqual(result.stderr, harness.lines(
                    E + b'line 1: entry 300000 of the second list: "q" is not an integer\n'))

    def test_long_lists_fail_at_the_right_entry(self):
        # Long enough to be grouped while it is read; through a pipe the second list is read in
        # parts, and from a file both lists are read in parts on several threads, so the entries
        # around three quarters of the second list matter as much as its ends. One entry a line,
        # so that the line shows the count of every line end before the bad token.
        n = 100_000
        first = [str(i % 5000).encode() for i in range(n)]
        for via_file in (False, True):
            for entry in (1, 74_999, 75_000, 75_001, 100_000):
                second = [b"7"] * n
                second[entry - 1] = b"?"
                with self.subTest(entry=entry, via_file=via_file):
                    result = harness.run(b"\n".join([str(n).encode(), *first, *second]),
                                         via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (b"", harness.lines(
                                         E + f'line {n + 1 + entry}: entry {entry} of the second '
                                         f'list: "?" is not an integer\n'.encode()), 1))
            for entry in (1, 50_000, 100_000):
                bad = list(first)
                bad[entry - 1] = b"99999999999"
                with self.subTest(first_entry=entry, via_file=via_file):
                    result = harness.run(b"\n".join([str(n).encode(), *bad, *first, b"0"]),
                                         via_file=via_file)
                    self.assertEqual(result.stderr, harness.lines(
                        E + f'line {1 + entry}: entry {entry} of the first list: '
                        f'"99999999999" is out of range\n'.encode()))
            for given in (0, 75_000, 99_999):
                with self.subTest(given=given, via_file=via_file):
                    result = harness.run(b" ".join([str(n).encode(), *first, *[b"7"] * given]),
                                         via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (b"", harness.lines(
                                         E + f"input ended after {given} of 100000 entries of "
                                         f"the second list\n".encode()), 1))

    def test_nothing_after_the_last_entry_is_interpreted(self):
        # Bad tokens right after the lists, and a long tail of them, change nothing.
        n = 100_000
        values = b" ".join(str(i % 777).encode() for i in range(n))
        for tail in (b" x", b" 1 ?" + b" zz" * 2_000_000, b"\n-" + b"9" * 100):
            for via_file in (False, True):
                with self.subTest(tail=tail[:8], via_file=via_file):
                    result = harness.run(str(n).encode() + b" " + values + b" " + values + tail,
                                         via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (str(n).encode(), b"", 0))

    def assert_system_error(self, result, what, text):
        """The run failed with the system's text for the error: on Linux, its strerror; under
        an emulator, whatever text its C runtime has for it."""
        self.assertEqual((result.stdout or b"", result.status), (b"", 1))
        if harness.NATIVE:
            self.assertEqual(result.stderr, E + what + b": " + text + b"\n")
        else:
            self.assertRegex(result.stderr, rb"\A" + E + what + rb": [^\r\n]+\r\n\Z")

    def test_failed_writes_name_the_system_error(self):
        # A reader that has gone away makes the write fail, and does not end the run by a signal.
        reader, writer = os.pipe()
        os.close(reader)
        with open(writer, "wb") as broken, open("/dev/full", "wb") as full:
            for stdout, error in ((full, b"No space left on device"), (broken, b"Broken pipe")):
                with self.subTest(error=error):
                    result = harness.run(b"1 5 5 0", stdout=stdout)
                    self.assert_system_error(result, b"write error", error)
        done = harness.complete(harness.COMMAND, input=b"1 5 5 0", stdout=None,
                                stderr=subprocess.PIPE, timeout=harness.TIMEOUT,
                                preexec_fn=lambda: os.close(1))
        self.assert_system_error(harness.Result(b"", done.stderr, done.returncode),
                                 b"write error", b"Bad file descriptor")

    def test_unreadable_input_names_the_system_error(self):
        folder = os.open(".", os.O_RDONLY)
        try:
            result = harness._run(folder, None, (), subprocess.PIPE)
        finally:
            os.close(folder)
        self.assert_system_error(result, b"read error", b"Is a directory")

    @unittest.skipUnless(harness.NATIVE, "a socket as standard input is a native program's")
    def test_a_connection_reset_mid_list_is_a_read_error(self):
        # Short lists are read on one thread, long ones in windows on every thread; either way
        # the reset is what is reported, never input that ended.
        for n in (1000, 100_000):
            data = harness.encode(n, *range(n), *range(n))
            with self.subTest(n=n):
                near = reset_connection(data[:len(data) // 3])
                with near:
                    result = harness._run(near, None, (), subprocess.PIPE)
                self.assert_system_error(result, b"read error", b"Connection reset by peer")

    def test_long_lists_from_a_file_read_from_where_its_reading_stands(self):
        # Standard input positioned past a header, as a shell leaves it after reading a line:
        # the lists are read from there on, and lines are counted from there.
        n = 100_000
        header = b"x y z\n-1 " + b"9" * 50 + b"\n"
        first = [str(i % 5000).encode() for i in range(n)]
        data = b"\n".join([str(n).encode(), *first, *first[::-1], b"0"])
        result = harness.run(data, via_file=True, header=header)
        self.assertEqual((result.stdout, result.stderr, result.status), (str(n).encode(), b"", 0))
        bad = data.replace(b"\n4321\n", b"\n43x21\n", 1)
        result = harness.run(bad, via_file=True, header=header)
        self.assertEqual((result.stdout, result.stderr, result.status), harness.expected(bad))

    def test_tokens_of_thousands_of_bytes_across_parts_and_windows(self):
        # Long enough to be read in parts on every thread, with tokens long enough to run across
        # the cuts between parts and windows: the same counts and messages as on one thread.
        n = 70_000
        values = [(i * 7919) % 10007 - 5000 for i in range(n)]

        def padded(value, i):
            if i % 13:
                return str(value).encode()
            sign = b"-" if value < 0 else b"+"
            return sign + b"0" * (1000 + i % 3000) + str(abs(value)).encode()

        first = [padded(v, i) for i, v in enumerate(values)]
        second = [padded(v, i + 5) for i, v in enumerate(reversed(values))]
        good = b" ".join([str(n).encode(), *first, *second, b"1"])
        inputs = [good]
        for at, token in ((n + n // 2, b"y" * 5000), (n // 3, b"7" * 6000),
                          (n - 1, b"-" + b"0" * 4000 + b"2147483649")):
            tokens = [str(n).encode(), *first, *second]
            tokens[1 + at] = token
            inputs.append(b"\n".join(tokens))
        for data in inputs:
            for via_file in (False, True):
                with self.subTest(input=inputs.index(data), via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     harness.expected(data))

    def test_long_lists_after_a_token_glued_to_the_length(self):
        n = 70_000
        entries = b" ".join(str(i % 977).encode() for i in range(2 * n - 1))
        for data in (b"%d-5 " % n + entries, b"%dx " % n + entries, b"%d+0" % n + entries):
            for via_file in (False, True):
                with self.subTest(data=data[:12], via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     harness.expected(data))

    def test_the_first_of_two_bad_tokens_far_apart_is_reported(self):
        n = 100_000
        for first_at, second_at in ((99_000, 1_000), (3, 99_999), (50_000, 50_000)):
            tokens = [str(i % 3000).encode() for i in range(2 * n)]
            tokens[first_at] = b"a%d" % first_at
            tokens[n + second_at] = b"9" * 20
            data = b"%d\n" % n + b" ".join(tokens)
            for via_file in (False, True):
                with self.subTest(first_at=first_at, second_at=second_at, via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     (b"", harness.lines(
                                         E + b'line 2: entry %d of the first list: "a%d" is not '
                                         b"an integer\n" % (first_at + 1, first_at)), 1))

    def test_a_ctrl_z_ends_the_input_where_text_mode_has_it(self):
        # On Windows a Ctrl-Z byte ends the input, wherever it lies: in whichever part of a file
        # or window of a pipe, inside a number, or past the lists. Elsewhere it is a bad token.
        n = 100_000
        tokens = [str((i * 7919) % 20011 - 10000).encode() for i in range(2 * n)]
        body = b"%d\n" % n + b"\r\n".join(tokens)
        at_entry = [body.index(b"\r\n" + tokens[i] + b"\r\n") + 2 for i in (30_000, n + 70_000)]
        places = {
            "first list": at_entry[0],
            "second list": at_entry[1],
            "inside a number": at_entry[1] + 1,
            "after the length": len(b"%d" % n),
            "after the last entry": len(body),
        }
        # Numbers after the Ctrl-Z, in parts of their own, must not count either.
        inputs = [(name, body[:at] + b"\x1a" + body[at:] + b" 5\r\n" * 3000)
                  for name, at in places.items()]
        inputs += [("short", b"3 1 2 2\x1a 2 5 1 9"), ("short, after the lists", b"1 5 5\x1a x"),
                   ("short, alone", b"\x1a")]
        for name, data in inputs:
            for via_file in (False, True):
                with self.subTest(place=name, via_file=via_file):
                    result = harness.run(data, via_file=via_file)
                    self.assertEqual((result.stdout, result.stderr, result.status),
                                     harness.expected(data))

    def test_length_the_input_does_not_back_costs_little(self):
        baseline = harness.run_measured(b"0 0")[1]
        result, peak = harness.run_measured(b"2000000000 1 2 3")
        self.assertEqual(result.stderr, harness.lines(
            E + b"input ended after 3 of 2000000000 entries of the first list\n"))
        self.assertEqual(result.status, 1)
        self.assertLess(peak - baseline, 8 * 1024)


if __name__ == "__main__":
    unittest.main()
