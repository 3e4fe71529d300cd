"""Argument and switch validation, driven by sh_validate.com on typed lines:
switches taken out and recorded, words joined for one-argument commands,
the bounds and their messages, and the arguments left as plain strings."""
import unittest
from keldo import DriveTest

# (line, what the check prints). The line's first character picks the check
# (0: no argument, 1: exactly one, o: at most one, r: two, t: 1 to 999 with
# switch p, d: at most one with switches p and w); then a command line.
CASES = [
    ("0 ver", "ok 0"),
    ("0 ver a  b", "too many parameters - a  b fail"),
    ("0 ver /x y", "bad switch - /x y fail"),
    ("1 md", "parameter(s) missing fail"),
    ("1 md a", "ok 1 <a>"),
    ("1 md My  Documents", "ok 1 <My  Documents>"),      # joined, blanks as typed
    ("1 md a \\b c", "too many parameters - \\b c fail"),   # a backslash starts a new one
    ("1 md a .b", "too many parameters - .b fail"),
    ("1 md x c:y", "too many parameters - c:y fail"),      # so does a drive
    ('1 md "a" b', "too many parameters - b fail"),        # and a closing quote before it
    ('1 md a "b"', 'too many parameters - "b" fail'),
    ('1 md "a b"', "ok 1 <a b>"),
    ('1 md "a""b"', 'ok 1 <a"b>'),
    ("1 md a,b", "ok 1 <a,b>"),
    ("1 md /s x", "bad switch - /s x fail"),               # no table: every switch is bad
    ("o cd", "ok 0"),
    ("o cd a b c", "ok 1 <a b c>"),
    ("r ren a b", "ok 2 <a> <b>"),
    ("r ren a", "parameter(s) missing fail"),
    ("r ren a b c d", "too many parameters - c d fail"),
    ("t type a b c /p", "ok 3 <a> <b> <c> /p"),
    ("t type /P a", "ok 1 <a> /p"),
    ("t type /pw a", "ok 1 <a> /p"),                       # only the first letter counts
    ("t type /w a", "bad switch - /w a fail"),
    ("t type / a", "bad switch - / a fail"),
    ("t type /p", "parameter(s) missing fail"),
    ("d dir /p", "ok 0 /p"),
    ("d dir", "ok 0 /"),                                   # the last line's /p is cleared
    ("d dir /w /p x", "ok 1 <x> /pw"),
    ("d dir a/p", "ok 1 <a> /p"),
    ("d dir My Docs /w", "ok 1 <My Docs> /w"),
    ("d dir /X", "bad switch - /X fail"),
    ("d dir /p /q a b", "bad switch - /q a b fail"),       # before the count is looked at
]


class ValidationTest(DriveTest):
    programs = ("sh_validate",)

    def test_cases(self):
        self.run_typed_lines("C:\\SH_VALIDATE.COM", [(line, expected + "\r\n") for line, expected in CASES])


if __name__ == "__main__":
    unittest.main()
