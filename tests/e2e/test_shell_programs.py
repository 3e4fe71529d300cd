"""Programs run by the shell end to end: the search order along PATH, the
command tail and control blocks a program gets, errorlevel, the "bad
command" texts, Ctrl-C while a program runs, secondary shells and the
back door of interrupt 2Eh."""
import os
import unittest
from keldo import program
from shell_session import ShellTest, BANNER, shell_symbol

BAD = "bad command: could not find or execute '"
BACK = "back, registers kept\r\n"
HELLO = "hello from keldo\r\ntail=[]\r\n"


class ProgramTest(ShellTest):
    programs = ("shell", "sh_tail", "sh_exit", "sh_peek", "sh_keys", "sh_backdoor", "sh_upper")

    def copy_program(self, name, dos_name):
        with open(program(name), "rb") as f:
            self.write(dos_name, f.read())

    def errorlevel_line(self):
        return "sh_peek " + shell_symbol("errorlevel")

    def test_command_tail_and_control_blocks(self):
        cases = [
            ("sh_tail", "tail 0 [] cr", "fcb1 0 [           ]", "fcb2 0 [           ]"),
            ("sh_tail  a b > out", None, None, None),
            ("sh_tail x.txt *.c", "tail 10 [ x.txt *.c] cr", "fcb1 0 [X       TXT]", "fcb2 0 [????????C  ]"),
            ("sh_tail c:one.two,b:x", "tail 14 [ c:one.two,b:x] cr", "fcb1 3 [ONE     TWO]", "fcb2 2 [X          ]"),
            ("sh_tail   \"a b\" c", "tail 10 [   \"a b\" c] cr", None, None),
            ("sh_tail x|sh_upper", "TAIL 2 [ X] CR", None, None),
        ]
        outs = self.outputs([c[0] for c in cases])
        for (line, tail, fcb1, fcb2), out in zip(cases, outs):
            got = out.split("\r\n")
            for i, want in enumerate((tail, fcb1, fcb2)):
                if want is not None:
                    self.assertEqual(got[i], want, line)
        # Two blanks, a, a blank, b and the blank before the removed ">".
        self.assertEqual(self.read("out").split(b"\r\n")[0], b"tail 6 [  a b ] cr")

    def test_long_tail_is_cut(self):
        # A back-door line can be longer than a command tail holds.
        outs = self.outputs(["sh_backdoor *100:xy sh_tail "])
        self.assertEqual(outs[0].split("\r\n")[0], "tail 126 [ " + "xy" * 62 + "x] cr")

    def test_errorlevel(self):
        # sh_peek is a program too: each reading sets errorlevel to 0 again.
        peek = self.errorlevel_line()
        outs = self.outputs([peek, "sh_exit 3", peek, "sh_exit 300", peek,
                             "sh_exit 7", "rem", "chcp", "notthere", "echo x > f", peek, "sh_exit 0", peek])
        self.assertEqual([outs[i] for i in (0, 2, 4, 10, 12)], ["0\r\n", "3\r\n", "44\r\n", "7\r\n", "0\r\n"])

    def test_search_order(self):
        self.copy_program("hello", "FOO")
        self.copy_program("sh_tail", "FOO.COM")
        self.copy_program("sh_exit", "FOO.EXE")
        self.write("BAR.BAT", "@echo off\r\necho bar\r\n")
        self.copy_program("hello", "BIN/BAR.COM")
        self.copy_program("hello", "BIN/ONLY.COM")
        steps = ["foo", "foo.exe 4", self.errorlevel_line(), "bar", "path c:\\bin", "bar", "only", "bin\\only"]
        outs = self.outputs(steps)
        self.assertEqual(outs[0], HELLO)                   # the exact name first
        self.assertEqual(outs[1], "")                      # foo.exe runs the .exe
        self.assertEqual(outs[2], "4\r\n")
        self.assertEqual(outs[3], "\r\nbar")      # a batch file is found and run
        self.assertEqual(outs[5], "\r\nbar")      # before a program along PATH
        self.assertEqual(outs[6], HELLO)
        self.assertEqual(outs[7], HELLO)
        os.remove(self.path("FOO"))
        self.assertEqual(self.outputs(["foo"])[0].split("\r\n")[0], "tail 0 [] cr")   # .com before .exe

    def test_path_forms(self):
        self.copy_program("hello", "BIN/ONE.COM")
        self.copy_program("hello", "TOOLS/TWO.COM")
        cases = [
            ("c:\\x;;c:\\bin\\", "one", HELLO),            # an empty element, a trailing backslash
            ("c:\\x;;c:\\bin\\", "two", BAD + "two'\r\n"),
            (";c:\\tools;", "two", HELLO),
            ("c:\\bin", "\\tools\\two", HELLO),              # a directory part: only there
            ("c:\\tools", "\\bin\\two", BAD + "\\bin\\two'\r\n"),   # and never along PATH
            # A drive is no directory part: PATH is searched, with c:one behind each element.
            ("c:\\bin", "c:one", BAD + "c:one'\r\n"),
            ("c:\\bin", "c:\\bin\\one", HELLO),
            ("c:\\bin", "one.com", HELLO),
            ("c:\\bin", "one.exe", BAD + "one.exe'\r\n"),
        ]
        for path, word, expected in cases:
            with self.subTest(path=path, word=word):
                outs = self.outputs(["path " + path, word])
                self.assertEqual(outs[1], expected)

    def test_path_element_too_long_for_a_candidate(self):
        # An element that would not fit the 1024-byte candidate is passed over.
        self.copy_program("hello", "BIN/ONE.COM")
        outs = self.outputs(["one"], options=("--env", "PATH=c:\\" + "x" * 1100 + ";c:\\bin"))
        self.assertEqual(outs, [HELLO])

    def test_drive_without_directory(self):
        # a:foo is looked for in drive A's current directory, not its root.
        a = os.path.join(self.drive, "A")
        os.makedirs(os.path.join(a, "SUB"))
        for name, path in (("sh_exit", "A/FOO.COM"), ("hello", "A/SUB/FOO.COM")):
            self.copy_program(name, path)
        r = self.shell(["c:", "a:foo"], options=("--drive", "A=" + a, "--cwd", "A:\\SUB"))
        self.assertTrue(r.text.endswith("C>a:foo\r\n" + HELLO + "\r\nC>"), r.text)

    def test_bad_command_texts(self):
        self.copy_program("hello", "FOOD.COM")
        cases = [
            ("notthere", BAD + "notthere'\r\n"),
            ("notthere a b", BAD + "notthere '\r\n"),
            ("notthere  , b", BAD + "notthere  '\r\n"),
            ("foo*", BAD + "foo*'\r\n"),
            ("foo?", BAD + "foo?'\r\n"),
            ("food*.com x", BAD + "food*.com '\r\n"),
        ]
        outs = self.outputs([c for c, _ in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)

    def test_hidden_and_unloadable_programs(self):
        self.copy_program("hello", "SECRET.COM")
        os.setxattr(self.path("SECRET.COM"), "user.keldo.attributes", b"H")
        os.makedirs(self.path("FOLDER.COM"))
        # An .EXE header whose image lies beyond the file's end.
        self.write("BROKEN.EXE", b"MZ" + bytes([0, 0, 1, 0, 0, 0, 0xFF, 0xFF]) + bytes(30))
        outs = self.outputs(["secret", "folder", "broken"])
        self.assertEqual(outs, [BAD + "secret'\r\n", BAD + "folder'\r\n", BAD + "broken'\r\n"])

    def test_ctrl_c_aborts_only_the_program(self):
        r = self.run_dos("C:\\SHELL.COM", keys="sh_keys\rab\x03xq\recho after\r" + self.errorlevel_line() + "\r")
        self.assertEqual(r.status, 3)
        self.assertIn("C>sh_keys\r\nwaiting\r\nkey a\r\nkey b\r\n^C\r\n\r\nC>xq\r\n" + BAD + "xq'\r\n\r\n"
                      "C>echo after\r\nafter\r\n\r\nC>sh_peek", r.text)
        self.assertTrue(r.text.endswith("\r\n0\r\n\r\nC>"), r.text)

    def test_secondary_shell(self):
        outs = self.outputs(["sh_exit 9", "shell", "echo inner", "exit", self.errorlevel_line(), "exit"])
        self.assertEqual(outs[1], BANNER[:-2])
        self.assertEqual(outs[2], "inner\r\n")
        self.assertEqual(outs[3], "")         # back in the first shell
        self.assertEqual(outs[4], "0\r\n")    # a secondary shell ends with code 0
        self.assertEqual(outs[5], "")         # the first shell stays

    def test_exit_in_a_pipeline(self):
        # The secondary shell ends; its pipe file goes with it.
        before = sorted(os.listdir(self.drive))
        for line in ("exit | sh_upper", "echo x | exit"):
            with self.subTest(line=line):
                outs = self.outputs(["shell", line, "echo back", "exit"])
                self.assertEqual(outs[1:], ["", "back\r\n", ""])
                self.assertEqual(sorted(os.listdir(self.drive)), before)

    def test_back_door(self):
        outs = self.outputs([
            "sh_backdoor echo via the back door",
            "sh_backdoor",                                  # a length of 0
            "sh_backdoor sh_tail  x y",
            'sh_backdoor "echo piped | sh_upper"',
            'sh_backdoor "echo into > bd.txt"',
            "sh_backdoor sh_backdoor echo inner",           # a call during a call returns at once
            "sh_backdoor *100:a+ echo ",                    # 205 characters, glued tokens
            "sh_backdoor *125:a+ ver ",                     # 254 characters
            'sh_backdoor "*126:|@ rem"',                    # the 62nd entry, cut short, is a command word
            "sh_backdoor *100: x notthere",                 # and an argument
            "echo still here",
        ])
        self.assertEqual(outs[0], "via the back door\r\n\r\n" + BACK)
        self.assertEqual(outs[1], BACK)
        self.assertEqual(outs[2], "tail 5 [  x y] cr\r\nfcb1 0 [X          ]\r\nfcb2 0 [Y          ]\r\n"
                                  "handles 5\r\n\r\n" + BACK)
        self.assertEqual(outs[3], "PIPED \r\n\r\n" + BACK)
        self.assertEqual(outs[4], "\r\n" + BACK)
        self.assertEqual(self.read("bd.txt"), b"into \r\n")
        self.assertEqual(outs[5], BACK + "\r\n" + BACK)
        self.assertEqual(outs[6], "a+" * 100 + "\r\n\r\n" + BACK)
        self.assertEqual(outs[7], "too many parameters - " + "a+" * 125 + "\r\n" + BACK)
        self.assertEqual(outs[8], "\r\n" + BACK)
        self.assertEqual(outs[9], BAD + "notthere '\r\n\r\n" + BACK)
        self.assertEqual(outs[10], "still here\r\n")
        self.assertEqual(sorted(os.listdir(self.drive)), sorted(
            ["SHELL.COM", "SH_TAIL.COM", "SH_EXIT.COM", "SH_PEEK.COM", "SH_KEYS.COM",
             "SH_BACKDOOR.COM", "SH_UPPER.COM", "bd.txt"]))

    def test_exit_through_the_back_door(self):
        # EXIT handed over by a program the shell runs does nothing, in the
        # primary shell and in a secondary one: it would end the caller,
        # which is the current process, not the shell.
        outs = self.outputs(["sh_backdoor exit", "echo shell"])
        self.assertEqual(outs, ["\r\n" + BACK, "shell\r\n"])
        outs = self.outputs(["shell", "sh_backdoor exit", "echo inner", "exit", "echo outer"])
        self.assertEqual(outs, [BANNER[:-2], "\r\n" + BACK, "inner\r\n", "", "outer\r\n"])

    def test_exit_puts_back_the_back_door(self):
        # A program starts a secondary shell, which ends by EXIT: INT 2Eh
        # leads where it did before, not into the memory the shell gave up.
        self.copy_program("pc_exec", "PC_EXEC.COM")
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\SHELL.COM", keys="exit\r")
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("exec=ok\r\n", r.text)
        self.assertIn("2Eh-kept=1\r\n", r.text)


if __name__ == "__main__":
    unittest.main()
