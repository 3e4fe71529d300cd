"""The prompt: every $ code, the PROMPT variable read afresh before each
line, and definitions and renderings too long for their buffers."""
import os
import re
import unittest
from shell_session import ShellTest, BANNER, VERSION

CLOCK = ("--clock", "2001-12-25T13:05:09")


class PromptCodeTest(ShellTest):
    def first_prompt(self, definition, options=()):
        r = self.shell(options=("--env", "PROMPT=" + definition) + tuple(options))
        self.assertTrue(r.text.startswith(BANNER), r.text)
        return r.text[len(BANNER):]

    def test_codes(self):
        cases = [
            ("$q", "="), ("$$", "$"), ("$g", ">"), ("$l", "<"), ("$b", "|"),
            ("$e[1m", "\x1b[1m"), ("$n", "C"), ("$p", "C:\\"), ("$v", VERSION),
            ("a$_b", "a\r\nb"), ("abc$h", "ab"), ("$h$hx", "x"), ("ab$h$hc", "c"),
            ("$x", "x"), ("$X", "x"), ("$P$G", "C:\\>"), ("$N$Q$B", "C=|"),
            ("50$", "50"), ("$", ""), ("$1$.", "1."), ("$v$_$p$g", VERSION + "\r\nC:\\>"),
            ("$d", "Tue 12/25/2001"), ("[$D]", "[Tue 12/25/2001]"),
        ]
        for definition, expected in cases:
            with self.subTest(definition=definition):
                self.assertEqual(self.first_prompt(definition, CLOCK), expected)

    def test_time(self):
        got = self.first_prompt("$t", CLOCK)
        self.assertRegex(got, r"^13:05:\d\d\.\d\d$")
        got = self.first_prompt("$t$h$h$h$g", CLOCK)
        self.assertRegex(got, r"^13:05:\d\d>$")
        got = self.first_prompt("$t", ("--clock", "2002-01-01T00:00:00"))
        self.assertRegex(got, r"^00:00:0\d\.\d\d$")

    def test_day_names_follow_the_dos_day_of_the_week(self):
        days = [("2001-12-23", "Sun"), ("2001-12-24", "Mon"), ("2001-12-26", "Wed"),
                ("2001-12-27", "Thu"), ("2001-12-28", "Fri"), ("2001-12-29", "Sat")]
        for date, name in days:
            with self.subTest(date=date):
                y, m, d = date.split("-")
                got = self.first_prompt("$d", ("--clock", date + "T10:00:00"))
                self.assertEqual(got, "%s %s/%s/%s" % (name, m, d, y))

    def test_current_drive(self):
        os.mkdir(self.path("work"))
        r = self.shell(options=("--drive", "D=" + self.path("work"), "--cwd", "D:\\",
                                "--env", "PROMPT=$n$g$p"))
        self.assertEqual(r.text, BANNER + "D>D:\\")

    def test_subdirectory(self):
        os.mkdir(self.path("WORK"))
        os.mkdir(self.path("WORK", "LETTERS"))
        r = self.shell(options=("--cwd", "C:\\WORK\\LETTERS", "--env", "PROMPT=$p$g"))
        self.assertEqual(r.text, BANNER + "C:\\WORK\\LETTERS>")


class PromptSourceTest(ShellTest):
    def test_default_and_inherited(self):
        self.assertEqual(self.shell().text, BANNER + "C>")
        self.assertEqual(self.shell(options=("--env", "prompt=[$p]")).text, BANNER + "[C:\\]")

    def test_variable_is_read_before_each_prompt(self):
        r = self.shell(["set prompt=$g", "set prompt=", "set PROMPT=x$g"])
        self.assertEqual(r.text, BANNER + "C>set prompt=$g\r\n\r\n>" +
                         "set prompt=\r\n\r\n>" +      # removed: the last one stays
                         "set PROMPT=x$g\r\n\r\nx>")

    def test_long_inherited_definition_is_cut(self):
        # The definition buffer holds 133 characters; the rest is dropped.
        r = self.shell(options=("--env", "PROMPT=" + "a" * 130 + "bcdefgh"))
        self.assertEqual(r.text, BANNER + "a" * 130 + "bcd")

    def test_long_rendering_is_cut(self):
        # 66 dates would be 924 characters: the prompt stops at 259.
        r = self.shell(options=("--env", "PROMPT=" + "$d" * 66) + CLOCK)
        self.assertEqual(r.text, BANNER + ("Tue 12/25/2001" * 19)[:259])
        r = self.shell(options=("--env", "PROMPT=" + "$v" * 20 + "$h$h$hXYZ"))
        self.assertEqual(r.text, BANNER + (VERSION * 20)[:256] + "XYZ")


if __name__ == "__main__":
    unittest.main()
