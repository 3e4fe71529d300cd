"""The shell's screen and small commands: the banner at start-up, CLS, VER,
BREAK and VERIFY, and the argument check's messages."""
import unittest
from shell_session import ShellTest, BANNER, VERSION


def screen_rows(dump):
    rows = dump.split("\n")
    cursor = [r for r in rows if r.startswith("cursor ")][0]
    return rows[: rows.index(cursor)], tuple(int(v) for v in cursor.split()[1:])


class BannerTest(ShellTest):
    def test_banner_from_the_second_row(self):
        r = self.shell(screen=True)
        self.assertEqual(r.text, BANNER + "C>")
        rows, cursor = screen_rows(r.screen)
        self.assertEqual(len(rows), 25)
        expected = [""] + BANNER.split("\r\n")[:-1] + ["C>"]
        self.assertEqual(rows[: len(expected)], expected)
        self.assertEqual(set(rows[len(expected):]), {""})
        self.assertEqual(cursor, (len(expected) - 1, 2))


class VerTest(ShellTest):
    def test_ver(self):
        cases = [
            ("ver", "\r\n" + BANNER),
            ("VER", "\r\n" + BANNER),
            ("ver x", "too many parameters - x"),
            ("ver a  b", "too many parameters - a  b"),
            ("ver /x", "bad switch - /x"),
            ("ver /x y", "bad switch - /x y"),    # the switch comes first
        ]
        outs = self.outputs([c[0] for c in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)


class ClsTest(ShellTest):
    def test_clears_the_screen_with_the_cursor_on_row_1(self):
        # With echo off no empty line follows CLS, so the prompt shows where
        # CLS left the cursor.
        r = self.shell(["echo off", "cls"], screen=True)
        rows, cursor = screen_rows(r.screen)
        self.assertEqual(rows, ["", "C>"] + [""] * 23)
        self.assertEqual(cursor, (1, 2))

    def test_on_a_50_row_screen(self):
        r = self.shell(["echo off", "cls"], options=("--rows", "50"), screen=True)
        rows, cursor = screen_rows(r.screen)
        self.assertEqual(rows, ["", "C>"] + [""] * 48)
        self.assertEqual(cursor, (1, 2))

    def test_into_a_file_writes_one_form_feed(self):
        r = self.shell(["echo off", "cls > ff.txt"], screen=True)
        self.assertEqual(self.read("ff.txt"), b"\x0c")
        rows, _ = screen_rows(r.screen)
        self.assertEqual(rows[1], VERSION)   # the screen was left alone


class SwitchCommandTest(ShellTest):
    def check(self, name, steps):
        outs = self.outputs([line for line, _ in steps])
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)

    def steps(self, word, shown):
        on, off = shown + " is ON\r\n", shown + " is OFF\r\n"
        return [
            (word, off),
            (word + " on", ""),
            (word, on),
            (word + " off", ""),
            (word, off),
            (word.upper() + " On", ""),
            (word, on),
            (word + " OFF", ""),
            (word + " yes", "must specify ON or OFF\r\n"),
            (word + " on off", "must specify ON or OFF\r\n"),   # one joined argument, not ON
            (word + " onx", "must specify ON or OFF\r\n"),
            (word + " on \\x", "too many parameters - \\x"),
            (word + " /on", "bad switch - /on"),
            (word, off),
        ]

    def test_break(self):
        self.check("break", self.steps("break", "Break"))

    def test_verify(self):
        self.check("verify", self.steps("verify", "Verify"))


if __name__ == "__main__":
    unittest.main()
