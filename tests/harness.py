"""Runs the matchcount binary given on the command line, as a user would."""

import os
import subprocess
import sys
import tempfile

import oracle

# Everything after the script name: the binary, or an emulator followed by the binary.
COMMAND = sys.argv[1:]
sys.argv[1:] = []
TIMEOUT = 120
# How every message begins.
E = b"matchcount: "
# Whether the binary runs natively, rather than as a Windows program under Wine, where standard
# input is read in text mode and lines end in CR LF.
NATIVE = len(COMMAND) == 1
TEXT_MODE = not NATIVE
LINE_END = b"\n" if NATIVE else b"\r\n"


def lines(text):
    """Text of lines that end in line feeds, as the program writes them: in CR LF on Windows."""
    return text.replace(b"\n", LINE_END)


class Result:
    def __init__(self, stdout, stderr, status):
        self.stdout = stdout
        self.stderr = stderr
        self.status = status

    def __repr__(self):
        return f"Result(stdout={self.stdout!r}, stderr={self.stderr!r}, status={self.status})"


# What glibc's loader writes where a check of its own fails: under Wine, in the emulator's process
# as it exits, after the program has ended.
LOADER_FAILURE = b"Inconsistency detected by ld.so: "


def wine_failed(done):
    """Whether Wine, rather than the program, ended a run: it failed to start the program, which
    then ends in status 1 with nothing on standard output or standard error (Wine's own line,
    "failed to map the shared user data", is hidden by WINEDEBUG=-all), as no run of the program
    itself does; or its loader failed a check as the process exited, in status 127 with the
    loader's line after whatever the program wrote."""
    if done.returncode == 1 and not done.stdout and done.stderr == b"":
        return True
    return done.returncode == 127 and LOADER_FAILURE in (done.stderr or b"")


def complete(args, **kwargs):
    """subprocess.run(args, **kwargs), run again where Wine ended the run rather than the
    program; a file given as standard input is put back where it was."""
    stdin = kwargs.get("stdin")
    start = stdin.tell() if hasattr(stdin, "seek") else None
    for _ in range(3):
        done = subprocess.run(args, **kwargs)
        if NATIVE or not wine_failed(done):
            break
        if start is not None:
            stdin.seek(start)
    return done


def run(data, *, args=(), via_file=False, stdout=subprocess.PIPE, header=b""):
    """Runs matchcount on data, through a pipe or from a file, and returns what it did. From a
    file, the file may start with a header that standard input is positioned past."""
    if via_file:
        with tempfile.TemporaryFile() as source:
            source.write(header + data)
            source.seek(len(header))
            return _run(source, None, args, stdout)
    return _run(subprocess.PIPE, data, args, stdout)


def _run(stdin, data, args, stdout):
    done = complete(COMMAND + list(args), stdin=None if data is not None else stdin,
                    input=data, stdout=stdout, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return Result(done.stdout, done.stderr, done.returncode)


def run_measured(data):
    """Runs matchcount on data from a file; returns the result and peak memory in KiB."""
    with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as out, \
            tempfile.TemporaryFile() as err:
        source.write(data)
        source.seek(0)
        child = subprocess.Popen(COMMAND, stdin=source, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Result(out.read(), err.read(), child.returncode), usage.ru_maxrss


def expected(data):
    """(stdout, stderr, status) of a run on data, worked out independently of the program."""
    stdout, stderr, status = oracle.outcome(data, text_mode=TEXT_MODE)
    return stdout, lines(stderr), status


def encode(*tokens, sep=" "):
    return sep.join(str(t) for t in tokens).encode()
