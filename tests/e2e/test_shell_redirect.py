"""Redirection and pipes end to end: "<", ">", ">>" and "|" around internal
commands and programs, their failures, the temporary files of pipes, and
the handles they leave (none)."""
import os
import unittest
from shell_session import ShellTest, BANNER


class RedirectTest(ShellTest):
    programs = ("shell", "sh_tail", "sh_upper", "sh_backdoor", "sh_break")

    def files(self):
        return sorted(os.listdir(self.drive))

    def test_output_append_and_input(self):
        self.write("in.txt", "abc\r\nxyz\r\n")
        outs = self.outputs(["echo hi>out", "echo hi >> out", "sh_upper < in.txt", "echo back"])
        self.assertEqual(outs, ["", "", "ABC\r\nXYZ\r\n", "back\r\n"])
        self.assertEqual(self.read("out"), b"hi\r\nhi \r\n")
        self.outputs(["echo new > out"])   # ">" empties what was there
        self.assertEqual(self.read("out"), b"new \r\n")

    def test_two_output_redirections(self):
        outs = self.outputs(["echo hi > a > b", "echo screen"])
        self.assertEqual(outs, ["", "screen\r\n"])
        self.assertEqual(self.read("a"), b"")
        self.assertEqual(self.read("b"), b"hi \r\n")

    def test_missing_input_file(self):
        # The failure is reported; the symbols after it stay arguments and
        # the command runs with the console as its input.
        outs = self.outputs(["sh_tail < missing > out"])
        self.assertEqual(outs[0].split("\r\n")[:2], ["file not found", "tail 6 [ > out] cr"])
        self.assertNotIn("out", self.files())

    def test_empty_name(self):
        # DOS finds no path in an empty name.
        outs = self.outputs(["echo hi >", "echo hi <"])
        self.assertEqual(outs, ["invalid directory\r\nhi \r\n"] * 2)

    def test_names_with_quotes_and_blanks(self):
        self.outputs(['echo one > "my file.txt"', 'echo two >>"my file.txt"'])
        self.assertEqual(self.read("my file.txt"), b"one \r\ntwo \r\n")

    def test_too_long_a_name(self):
        # A name that does not fit the shell's name field (possible only in
        # a back-door line) is refused.
        outs = self.outputs(['sh_backdoor *65:nn "echo hi > "', 'sh_backdoor *63:nn "echo hi > "'])
        self.assertEqual(outs[0], "invalid directory\r\nhi \r\n\r\nback, registers kept\r\n")
        self.assertEqual(outs[1], "\r\nback, registers kept\r\n")
        self.assertEqual(self.read("n" * 126), b"hi \r\n")

    def test_redirected_internal_commands(self):
        self.outputs(["rem > empty.txt", "cls > ff.txt", "echo > state.txt"])
        self.assertEqual(self.read("empty.txt"), b"")
        self.assertEqual(self.read("ff.txt"), b"\x0c")
        self.assertEqual(self.read("state.txt"), b"Echo is ON\r\n")

    def test_drive_change_with_redirection(self):
        os.makedirs(self.path("a"))
        r = self.shell(["a:>nul", "c:"], options=("--drive", "A=" + self.path("a")))
        self.assertEqual(r.text, BANNER + "C>a:>nul\r\n\r\nA>c:\r\n\r\nC>")

    def test_pipes(self):
        before = self.files()
        outs = self.outputs(["echo hello | sh_upper", "echo abc|sh_upper|sh_upper",
                             "echo x | sh_tail a b", "sh_tail x|", "|echo after"])
        self.assertEqual(outs[0], "HELLO \r\n")
        self.assertEqual(outs[1], "ABC\r\n")
        self.assertEqual(outs[2].split("\r\n")[0], "tail 4 [ a b] cr")
        self.assertEqual(outs[3], "")      # the output went to a pipe nothing read
        self.assertEqual(outs[4], "after\r\n")
        self.assertEqual(self.files(), before)   # no temporary file is left

    def test_pipe_in_a_long_named_directory(self):
        # The temporary file is created in the current directory, named by
        # its short form; one too deep for the short form to name is named
        # relative to it (which keldo-pc resolves as of its fix for old
        # services under long-named directories).
        deep = ["Level %d directory" % n for n in range(1, 9)]
        for parts in (["A very long directory name"], deep):
            with self.subTest(depth=len(parts)):
                os.makedirs(self.path(*parts))
                outs = self.outputs(["echo hi | c:\\sh_upper"], options=("--cwd", "C:\\" + "\\".join(parts)))
                self.assertEqual(outs, ["HI \r\n"])
                self.assertEqual(os.listdir(self.path(*parts)), [])

    def test_pipe_with_its_own_input(self):
        self.write("in.txt", "from file\r\n")
        before = self.files()
        outs = self.outputs(["echo x | sh_upper < in.txt"])
        self.assertEqual(outs, ["FROM FILE\r\n"])
        self.assertEqual(self.files(), before)
        self.assertEqual(self.read("in.txt"), b"from file\r\n")

    def test_pipe_that_changes_drive(self):
        # The temporary file is named with its full path, so it is found
        # and deleted whatever drive the pipeline makes current.
        os.makedirs(self.path("a"))
        before = self.files()
        r = self.shell(["path c:\\", "a:|sh_upper", "c:"], options=("--drive", "A=" + self.path("a")))
        self.assertIn("A>c:", r.text)
        self.assertEqual(self.files(), before)
        self.assertEqual(os.listdir(self.path("a")), [])

    def test_handles_are_not_used_up(self):
        self.write("in.txt", "x\r\n")
        lines = ["echo %d > f.txt" % i for i in range(150)]
        lines += ["sh_upper < in.txt > g.txt", "echo y | sh_upper > h.txt"] * 60
        lines += ["sh_tail"]
        outs = self.outputs(lines)
        self.assertEqual(outs[-1].split("\r\n")[3], "handles 5")
        self.assertEqual(self.read("f.txt"), b"149 \r\n")
        self.assertEqual(self.read("h.txt"), b"Y \r\n")

    def test_ctrl_c_puts_the_handles_back(self):
        # PAUSE writes into the file; Ctrl-C at its key leaves the command,
        # and the shell's output is the console again.
        r = self.run_dos("C:\\SHELL.COM", keys="pause > p.txt\r\x03echo screen\r")
        self.assertEqual(r.status, 3)
        self.assertTrue(r.text.endswith("C>pause > p.txt\r\n^C\r\nC>echo screen\r\nscreen\r\n\r\nC>"),
                        r.text)
        self.assertEqual(self.read("p.txt"), b"Press any key to continue . . . ")

    def test_ctrl_c_removes_the_pipe_file(self):
        # In the shell's own line, and in a back-door line, where the Ctrl-C
        # aborts the program that made the call.
        before = self.files()
        for line in ("pause | sh_upper", 'sh_backdoor "pause | sh_upper"'):
            with self.subTest(line=line):
                r = self.run_dos("C:\\SHELL.COM", keys=line + "\r\x03echo next\r")
                self.assertEqual(r.status, 3)
                self.assertTrue(r.text.endswith("C>echo next\r\nnext\r\n\r\nC>"), r.text)
                self.assertEqual(self.files(), before)

    def test_ctrl_c_at_every_call(self):
        # sh_break makes the Nth DOS call of the line meet a Ctrl-C, as BREAK
        # ON does; at every one the handles go back and no pipe file stays.
        line = "sh_upper < in > a > b | sh_upper | sh_upper >> c"
        keys = line + "\recho next\rsh_tail\r"
        self.write("in", "in\r\n")
        before = set(self.files()) | {"a", "b", "c"}
        r = self.run_dos("C:\\SH_BREAK.COM", "0", keys=keys)
        calls = int(r.text.split("calls ")[1].split("\r\n")[0])
        self.assertGreater(calls, 30)
        for n in range(1, calls + 1):
            with self.subTest(call=n):
                for name in ("a", "b", "c"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                r = self.run_dos("C:\\SH_BREAK.COM", str(n), keys=keys)
                self.assertEqual(r.status, 3, r.err)
                self.assertIn("C>echo next\r\nnext\r\n", r.text)
                self.assertIn("\r\nhandles 5\r\n", r.text)
                self.assertLessEqual(set(self.files()), before)


if __name__ == "__main__":
    unittest.main()
