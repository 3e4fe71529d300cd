"""DOS line input's editing keys against the template (the line before),
typed from a key file, where 00h and a scan code are an extended key; and
the history of earlier lines with Up and Down at a terminal."""
import re
import unittest
from keldo import DriveTest
from test_pc_terminal import Terminal

# Extended keys as a key file writes them.
F1, F2, F3, F4, F5, F6 = (b"\x00" + bytes([0x3B + i]) for i in range(6))
HOME, UP, LEFT, RIGHT, DOWN, INS, DEL = (b"\x00" + bytes([s]) for s in (0x47, 0x48, 0x4B, 0x4D, 0x50, 0x52, 0x53))


def brackets(text):
    return re.findall(r"\[([^]]*)\]", text)


class EditingKeysTest(DriveTest):
    programs = ("pc_lines", "shell")

    def test_the_template_keys(self):
        # The second line is edited against the first, "abcdef".
        cases = [
            (F3, "abcdef"),
            (F1 + F1 + F2 + b"e" + b"X", "abcdX"),        # F2 e copies up to the e
            (RIGHT + RIGHT + RIGHT + F3, "abcdef"),        # Right is F1
            (F4 + b"d" + F3, "def"),                        # F4 d skips up to the d
            (F2 + b"q" + F3, "abcdef"),                     # no q: F2 copies nothing
            (F2 + b"a" + F3, "abcdef"),                     # nor for the character at the position
            (DEL + DEL + F3, "cdef"),
            (INS + b"XY" + F3, "XYabcdef"),                 # inserted: the template stays where it was
            (INS + b"X" + INS + b"Y" + F3, "XYbcdef"),      # insert mode off again: Y replaces a
            (b"zz" + F3, "zzcdef"),                         # typed: each replaces one of the template
            (F3 + b"\b\b" + F1, "abcde"),                   # Backspace takes the position back too
            (F3 + LEFT + LEFT + LEFT + F1, "abcd"),         # and so does Left
            (HOME + F1, "a"),                               # keys that do not edit do nothing
            (b"xy\x1b" + F3, "abcdef"),                     # Esc cancels the line, the template stays
            (b"12" + F5 + b"3" + F3, "32"),                 # F5: the line so far is the template
            (b"a" + F6, "a\x1a"),                           # F6: Ctrl-Z
        ]
        for keys, result in cases:
            with self.subTest(keys=keys):
                r = self.run_dos("C:\\PC_LINES.COM", keys=b"abcdef\r" + keys + b"\r\r")
                self.assertEqual(r.status, 0, r.err)
                self.assertEqual(brackets(r.text), ["abcdef", result, ""], r.text)

    def test_what_the_editing_keys_echo(self):
        r = self.run_dos("C:\\PC_LINES.COM", keys=b"abc\r" + b"x\x1b" + F1 + b"\r" + b"y" + F5 + F3 + b"\r\r")
        self.assertEqual(r.text, "abc\r\n[abc]\r\n"
                                 "x\\\r\na\r\n[a]\r\n"             # Esc: \ and the line again below
                                 "y@\r\ny\r\n[y]\r\n"             # F5: @ and the line again below
                                 "\r\n[]\r\n")
        # At the buffer's maximum (5: four characters) the bell rings.
        r = self.run_dos("C:\\PC_LINES.COM", "5", keys=b"abcd\r" + b"x" + F3 + b"z\r\r")
        self.assertEqual(r.text, "abcd\r\n[abcd]\r\nxbcd\x07\r\n[xbcd]\r\n\r\n[]\r\n")
        # Without a template (a buffer whose count is not followed by a CR)
        # the keys copy nothing: the first line has none.
        r = self.run_dos("C:\\PC_LINES.COM", keys=F3 + b"q\r\r")
        self.assertEqual(brackets(r.text), ["q", ""])

    def test_con_keeps_its_own_template(self):
        r = self.run_dos("C:\\PC_LINES.COM", "con", keys=b"hello\r" + F3 + b"!\r\r")
        self.assertEqual(brackets(r.text), ["hello", "hello!", ""])

    def test_the_shell_line_is_edited_too(self):
        r = self.run_dos("C:\\SHELL.COM", keys=b"echo one\r" + F1 * 5 + b"two\r")
        self.assertIn("C>echo two\r\ntwo\r\n", r.text)
        # Up and Down are no history keys with keys from a file.
        r = self.run_dos("C:\\SHELL.COM", keys=b"echo one\r" + UP + b"\r")
        self.assertTrue(r.text.endswith("one\r\n\r\nC>\r\nC>"), r.text)


class HistoryTest(DriveTest):
    programs = ("shell",)

    def session(self, *options):
        t = Terminal(["--drive", "C=" + self.drive, *options, "C:\\SHELL.COM"])
        self.addCleanup(lambda: t.process.poll() is None and t.process.kill())
        t.wait_raw()
        self.assertTrue(t.wait("C>"))
        return t

    def test_up_and_down_recall_earlier_lines(self):
        t = self.session()
        up, down = t.key("kcuu1"), t.key("kcud1")
        for line in (b"echo one", b"echo two", b"echo two"):   # the same line twice is kept once
            t.type(line + b"\r")
        self.assertTrue(t.wait(lambda t: t.row(14) == "C>"), t.rows(16))
        steps = [(up, "C>echo two"), (up, "C>echo one"), (up, "C>echo one"), (down, "C>echo two"),
                 (down, "C>"), (up, "C>echo two")]
        for key, shown in steps:
            t.type(key)
            self.assertTrue(t.wait(lambda t: t.row(14) == shown), (shown, t.row(14)))
        # Typed over: the line recalled is the line edited.
        t.type(b"\b\b\bsix\r")
        self.assertTrue(t.wait(lambda t: t.row(17) == "C>"), t.rows(18))
        self.assertEqual(t.rows(17)[14:], ["C>echo six", "six", ""])
        t.type(up)
        self.assertTrue(t.wait(lambda t: t.row(17) == "C>echo six"))
        # F3 at the terminal: the template is the line before, the one
        # recalled lost with Esc.
        t.type(b"\x1b")
        self.assertTrue(t.wait(lambda t: t.row(17) == "C>echo six\\" and t.screen.cursor.y == 18))
        t.type(t.key("kf3"))
        self.assertTrue(t.wait(lambda t: t.row(18) == "  echo six"), t.rows(19))
        t.type(b"\x1d")
        self.assertEqual(t.finish()[0], 0)

    def test_no_history_turns_it_off(self):
        t = self.session("--no-history")
        t.type(b"echo one\r")
        self.assertTrue(t.wait("one"))
        t.type(t.key("kcuu1") + b"x")
        self.assertTrue(t.wait(lambda t: t.row(8) == "C>x"), t.rows(10))
        t.type(b"\x1d")
        self.assertEqual(t.finish()[0], 0)


if __name__ == "__main__":
    unittest.main()
