"""What matchcount must do with an input, worked out independently of it, byte by byte."""

import collections
import re

SPACE = b" \t\n\v\f\r"
SHOWN = 40
# Runs of whitespace, of digits, and of anything but whitespace, each matched from a place: a
# byte-at-a-time loop in Python took seconds over inputs of tens of MB.
_SPACES = re.compile(b"[" + re.escape(SPACE) + b"]*")
_DIGITS = re.compile(rb"[0-9]*")
_TOKEN = re.compile(b"[^" + re.escape(SPACE) + b"]*")


def quote(token):
    """A token as a message quotes it: cut after 40 bytes, unprintable bytes escaped."""
    out = bytearray(b'"')
    for byte in token[:SHOWN]:
        if byte in b'"\\':
            out += b"\\" + bytes([byte])
        elif 0x20 <= byte < 0x7F:
            out.append(byte)
        else:
            out += b"\\x%02x" % byte
    if len(token) > SHOWN:
        out += b"..."
    return bytes(out + b'"')


class _Bad(Exception):
    def __init__(self, message):
        super().__init__(message)
        self.message = message


class _BadToken(Exception):
    def __init__(self, line, token, why):
        super().__init__(why)
        self.line, self.token, self.why = line, token, why


def _lines(data, end):
    return data.count(b"\n", 0, end) + 1


def _next_value(data, at):
    """(value, token, start, at after it) of the next number from at, or None at the end of the
    input; raises _BadToken for a token that is not a number in range."""
    at = _SPACES.match(data, at).end()
    if at == len(data):
        return None
    start = at
    if data[at] in b"+-":
        at += 1
    digits = at
    at = _DIGITS.match(data, at).end()
    if at == digits:
        end = _TOKEN.match(data, start).end()
        raise _BadToken(_lines(data, start), quote(data[start:end]), b"is not an integer")
    magnitude = data[digits:at].lstrip(b"0") or b"0"
    value = int(magnitude[:12]) * (-1 if data[start] == 45 else 1)
    if not -2**31 <= value < 2**31:
        raise _BadToken(_lines(data, start), quote(data[start:at]), b"is out of range")
    return value, data[start:at], start, at


def outcome(data, name=b"matchcount", text_mode=False):
    """(stdout, stderr, status) for the input, as the program must end a run on it. In text
    mode, as on Windows, a Ctrl-Z byte ends the input."""
    if text_mode and b"\x1a" in data:
        data = data[:data.index(b"\x1a")]
    at = 0

    def integer(item):
        """The next value, None at the end of the input; raises _Bad for a bad token."""
        nonlocal at
        try:
            found = _next_value(data, at)
        except _BadToken as bad:
            raise _Bad(b"line %d: %s: %s %s" % (bad.line, item, bad.token, bad.why)) from None
        if found is None:
            return None
        at = found[3]
        return found[:3]

    try:
        length = integer(b"the length")
        if length is None:
            raise _Bad(b"input ended before the length")
        n, token, start = length
        if n < 0:
            raise _Bad(b"line %d: the length: %s is negative" % (_lines(data, start), quote(token)))
        lists = []
        for which in (b"first", b"second"):
            values = []
            for index in range(n):
                value = integer(b"entry %d of the %s list" % (index + 1, which))
                if value is None:
                    raise _Bad(b"input ended after %d of %d %s of the %s list" % (
                        index, n, b"entry" if n == 1 else b"entries", which))
                values.append(value[0])
            lists.append(values)
    except _Bad as bad:
        return b"", name + b": " + bad.message + b"\n", 1
    common = collections.Counter(lists[0]) & collections.Counter(lists[1])
    return str(sum(common.values())).encode(), b"", 0


def numbers(data, name, text_mode=False):
    """Every number of a file of numbers, or raises _Bad with the message for its first bad
    token, naming the file."""
    if text_mode and b"\x1a" in data:
        data = data[:data.index(b"\x1a")]
    values, at = [], 0
    while True:
        try:
            found = _next_value(data, at)
        except _BadToken as bad:
            raise _Bad(b"%s:%d: %s %s" % (name, bad.line, bad.token, bad.why)) from None
        if found is None:
            return values
        values.append(found[0])
        at = found[3]


def files_outcome(first, second, names=(b"a", b"b"), text_mode=False):
    """(stdout, stderr, status) of matchcount-files on two files of these bytes and names."""
    try:
        lists = [numbers(data, name, text_mode) for data, name in zip((first, second), names)]
    except _Bad as bad:
        return b"", b"matchcount-files: " + bad.message + b"\n", 1
    common = collections.Counter(lists[0]) & collections.Counter(lists[1])
    return b"%d\n" % sum(common.values()), b"", 0
