"""matchcount-files as a user meets it: two files, or a file and standard input, and its
command line, with exact standard output, standard error and exit status."""

import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
import oracle

E = b"matchcount-files: "
TRY = b"Try 'matchcount-files --help' for more information.\n"


def run(args, stdin=b"", cwd=None):
    done = harness.complete(harness.COMMAND + list(args), input=stdin, capture_output=True,
                            cwd=cwd, timeout=harness.TIMEOUT)
    return done.stdout, done.stderr, done.returncode


def expected(first, second, names=(b"a", b"b")):
    out, err, status = oracle.files_outcome(first, second, names, harness.TEXT_MODE)
    return harness.lines(out), harness.lines(err), status


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as out:
            out.write(data)

    def count(self, first, second, options=(), stdin=None):
        """Runs on files a and b holding first and second; with stdin, "-" stands for the file
        that is None."""
        names = []
        for name, data in (("a", first), ("b", second)):
            if data is None:
                names.append("-")
            else:
                self.write(name, data)
                names.append(name)
        return run([*options, *names], stdin if stdin is not None else b"", cwd=self.dir)

    def test_table(self):
        many = b"\n".join(b"%d" % (i % 977) for i in range(5000))
        # Few values at first, then values over the whole range.
        spreading = many + b"\n" + b"\n".join(
            b"%d" % (i * 2654435761 % 2**32 - 2**31) for i in range(3000))
        cases = [
            ("unequal lengths", b"1 2 2 3\n", b"2 2 2 5 1\n"),
            ("an empty file", b"", b"1 2\n"),
            ("both empty", b"", b""),
            ("only whitespace", b" \t\r\n\v\f", b"7"),
            ("no final line end", b"1\n2", b"2"),
            ("signs and leading zeros", b"+007 -0 0 -000", b"7 0 0 0"),
            ("the ends of the range", b"-2147483648 2147483647", b"2147483647 -2147483648 5"),
            ("CR LF lines", b"1\r\n2\r\n3\r\n", b"3\r\n1\r\n"),
            ("long lists", many, many[::-1]),
            ("a bad token", b"1\n2\nx7\n", b"1"),
            ("out of range", b"1", b"1\n2\n99999999999\n"),
            ("two bad files, the first reported", b"5 y", b"z"),
            ("a bad token after a long list", many + b"\n1-2 0x12", b"3"),
            ("a Ctrl-Z", b"1 2\x1a 3", b"3 2 1"),
            ("a list that spreads wider", spreading, many[::-1] + b" " + spreading[-9000:]),
            ("a list of few values, then one that spreads", many, spreading[::-1]),
            ("a Ctrl-Z inside a long list", many[:7001] + b"\x1a" + many[7001:], many),
            ("a Ctrl-Z inside a list that spreads", many, spreading[:-7001] + b"\x1a" +
             spreading[-7001:]),
        ]
        for name, first, second in cases:
            with self.subTest(name):
                self.assertEqual(self.count(first, second), expected(first, second))
            with self.subTest(name, second="-"):
                self.assertEqual(self.count(first, None, stdin=second),
                                 expected(first, second, (b"a", b"-")))

    def test_the_same_file_twice(self):
        self.write("a", b"4 4 -1 0 4\n")
        self.assertEqual(run(["a", "a"], cwd=self.dir), (harness.lines(b"5\n"), b"", 0))

    def test_standard_input_for_either_file(self):
        for first, second, stdin in ((None, b"3 2 1", b"1 1 2\n9"), (b"1 1 2\n9", None, b"3 2 1"),
                                     (None, b"1", b"2\n\nq\n")):
            with self.subTest(first=first, second=second):
                names = (b"-" if first is None else b"a", b"-" if second is None else b"b")
                self.assertEqual(self.count(first, second, stdin=stdin),
                                 expected(first or stdin, second or stdin, names))

    def test_options_and_operands_in_any_order(self):
        self.write("a", b"1 2 3")
        self.write("-j", b"3 4")
        for args in (["-j", "1", "a", "--", "-j"], ["a", "--threads=2", "--", "-j"],
                     ["-j3", "--", "a", "-j"], ["--thr", "4", "a", "--", "-j"]):
            with self.subTest(args=args):
                self.assertEqual(run(args, cwd=self.dir), (harness.lines(b"1\n"), b"", 0))

    def test_usage_errors(self):
        cases = [
            ([], b"missing operand"),
            (["a"], b"missing operand after 'a'"),
            (["a", "b", "c"], b"extra operand 'c'"),
            (["--frobnicate", "a", "b"], b"unrecognized option '--frobnicate'"),
            (["-x", "a", "b"], b"invalid option -- 'x'"),
            (["a", "b", "-j"], b"option requires an argument -- 'j'"),
            (["a", "b", "--threads"], b"option '--threads' requires an argument"),
            (["-j", "0", "a", "b"], b"invalid number of threads: '0'"),
            (["--threads=2x", "a", "b"], b"invalid number of threads: '2x'"),
            (["--threads=", "a", "b"], b"invalid number of threads: ''"),
            (["--help=me", "a", "b"], b"option '--help' doesn't allow an argument"),
            (["-", "-"], b"standard input ('-') can be only one of the two files"),
        ]
        for args, problem in cases:
            with self.subTest(args=args):
                self.assertEqual(run(args, cwd=self.dir),
                                 (b"", harness.lines(E + problem + b"\n" + TRY), 2))

    def test_help_and_version(self):
        for args in (["--help"], ["-h"], ["--he", "a"], ["a", "-h", "--bogus"]):
            with self.subTest(args=args):
                out, err, status = run(args)
                self.assertEqual((err, status), (b"", 0))
                self.assertTrue(out.startswith(harness.lines(
                    b"Usage: matchcount-files [OPTION]... FILE1 FILE2\n")), out)
                self.assertIn(b"--threads=N", out)
        out, err, status = run(["--version", "x"])
        self.assertEqual((err, status), (b"", 0))
        self.assertRegex(out, re.escape(b"matchcount-files ") + rb"\d+\.\d+\.\d+\r?\n")
        self.assertIn(b"License MIT", out)

    def test_files_that_cannot_be_read(self):
        self.write("a", b"1")
        os.mkdir(os.path.join(self.dir, "dir"))
        # Windows will not open a directory at all.
        directory = b"Is a directory" if harness.NATIVE else b"Permission denied"
        cases = [(["missing.txt", "a"], b"missing.txt: No such file or directory"),
                 (["a", "missing.txt"], b"missing.txt: No such file or directory"),
                 (["dir", "a"], b"dir: " + directory)]
        if harness.NATIVE and os.geteuid() != 0:
            self.write("locked", b"1")
            os.chmod(os.path.join(self.dir, "locked"), 0)
            cases.append((["a", "locked"], b"locked: Permission denied"))
        for args, problem in cases:
            with self.subTest(args=args):
                self.assertEqual(run(args, cwd=self.dir),
                                 (b"", harness.lines(E + problem + b"\n"), 1))

    @unittest.skipUnless(harness.NATIVE and os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_failed_write(self):
        self.write("a", b"1")
        with open("/dev/full", "wb") as full:
            for args in (["a", "a"], ["--help"], ["--version"]):
                with self.subTest(args=args):
                    done = subprocess.run(harness.COMMAND + args, stdout=full,
                                          stderr=subprocess.PIPE, cwd=self.dir)
                    self.assertEqual((done.stderr, done.returncode),
                                     (E + b"write error: No space left on device\n", 1))


class Differential(unittest.TestCase):
    def test_against_counter(self):
        rng = random.Random(20261225)
        cases = []
        for trial in range(120):
            low, high = rng.choice([(0, 3), (-50, 50), (-10**6, 10**6), (-2**31, 2**31 - 1)])
            lists = [[rng.randint(low, high) for _ in range(rng.choice(
                [0, 1, 7, 300, rng.randrange(1, 60000)]))] for _ in range(2)]
            if trial % 5 == 0:
                # One list spreads wider part way through.
                lists[trial % 2] += [rng.randint(-2**31, 2**31 - 1)
                                     for _ in range(rng.randrange(1, 20000))]
            texts = [b"".join(b"%d%s" % (v, rng.choice([b" ", b"\n", b"\t", b"\r\n"]))
                              for v in values) for values in lists]
            count = sum((collections.Counter(lists[0]) & collections.Counter(lists[1])).values())
            cases.append((trial, texts, harness.lines(b"%d\n" % count)))

        def one(case):
            trial, texts, _ = case
            with tempfile.TemporaryDirectory() as folder:
                for name, text in zip("ab", texts):
                    with open(os.path.join(folder, name), "wb") as out:
                        out.write(text)
                # From two files, or the second through a pipe.
                names = ["a", "b"] if trial % 2 == 0 else ["a", "-"]
                return run(names, texts[1] if trial % 2 else b"", cwd=folder)

        with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as pool:
            results = list(pool.map(one, cases))
        for (trial, _, count), result in zip(cases, results):
            with self.subTest(trial=trial):
                self.assertEqual(result, (count, b"", 0))


if __name__ == "__main__":
    unittest.main()
