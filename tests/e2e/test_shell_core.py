"""The shell's spine end to end: the command tail at start-up, the
environment block it sets up, the main loop's line handling, command words
and their dispatch, ECHO, PAUSE and REM, drive changes, Ctrl-C at the
prompt, and the tokenizer itself through a test program."""
import unittest
from keldo import DriveTest
from shell_session import ShellTest, BANNER

FULL = "out of environment space\r\n"
COMSPEC = "COMSPEC=C:\\SHELL.COM"


def fill_lines(size, used):
    """SET lines that fill a block of `size` bytes, whose entries end at
    `used` (the end mark's position), up to its last byte, then one more
    SET that needs five bytes more than are left."""
    lines, pos, k = [], used, 0
    while True:
        room = size - pos - 2            # the longest NAME=value that fits
        if room < 6:
            break
        name = "V%d=" % k
        k += 1
        length = min(room, 120)
        if room - length < 6 and room != length:
            length = room - 6            # leave enough for one more entry
        lines.append("set " + name + "x" * (length - len(name)))
        pos += length + 1
    if size - pos - 2 >= 0:
        name = "V%d=" % k
        lines.append("set " + name + "x" * (size - pos - 2 - len(name)))
    lines.append("set Z=1")
    return lines


class StartTest(ShellTest):
    def assert_env_size(self, size, tail=(), options=(), used=len(COMSPEC) + 1):
        lines = fill_lines(size, used)
        outs = self.outputs(lines, tail=tail, options=options)
        self.assertEqual(outs[:-1], [""] * (len(lines) - 1), (tail, "filling"))
        self.assertEqual(outs[-1], FULL, (tail, "the probe"))

    def test_environment_size_from_tail(self):
        cases = [
            (("/E:160",), 160),
            (("/E:159",), 2048),
            (("/E:32768",), 2048),
            (("/E:",), 2048),            # no digits: 0, ignored
            (("/x/E:400",), 400),        # the x is passed over
            (("/E:170",), 160),          # whole paragraphs only
            (("//e:300",), 288),         # a doubled slash still finds /e
            (("/c", "dir"), 2048),       # /c runs nothing
            ((), 2048),
        ]
        for tail, size in cases:
            with self.subTest(tail=tail):
                self.assert_env_size(size, tail=tail)

    def test_largest_environment(self):
        # More than the default holds, without a complaint.
        lines = ["set V%d=%s" % (i, "x" * 100) for i in range(30)]
        outs = self.outputs(lines, tail=("/E:32767",))
        self.assertEqual(outs, [""] * len(lines))

    def test_new_block_holds_comspec(self):
        self.assertEqual(self.outputs(["set"]), [COMSPEC + "\r\n"])

    def test_inherited_block_keeps_its_size(self):
        # keldo-pc sizes the first program's block to its contents: X=1, the
        # end mark, the string count and the program path fill 2 paragraphs.
        self.assertEqual(self.outputs(["set"], options=("--env", "X=1"), tail=("/E:4000",)),
                         ["X=1\r\n"])
        self.assert_env_size(32, tail=("/E:4000",), options=("--env", "X=1"), used=4)

    def test_banner_and_first_prompt(self):
        r = self.shell([], tail=("/c", "echo", "hi"), screen=True)
        self.assertEqual(r.text, BANNER + "C>")
        rows = r.screen.split("\n")
        self.assertEqual(rows[0], "")               # the banner starts on row 1
        self.assertEqual(rows[1], "Keldo Version 7.1.5")


class NoMemoryTest(ShellTest):
    """sh_noenv runs the shell on a DOS whose memory allocation always fails."""
    programs = ("shell", "sh_noenv")

    def run_filled(self, mode, size):
        lines = fill_lines(size, 0)
        keys = "".join(line + "\r" for line in ["set"] + lines + ["shell", "set", "exit", "exit"])
        r = self.run_dos("C:\\SH_NOENV.COM", mode, keys=keys)
        self.assertEqual(r.status, 0, r.err)
        outs = r.text.split("C>")[1:]
        self.assertEqual(outs[0], "set\r\n\r\n")                 # no COMSPEC: no block to put it in
        for line, out in zip(lines[:-1], outs[1:]):
            self.assertEqual(out, line + "\r\n\r\n")
        self.assertEqual(outs[len(lines)], lines[-1] + "\r\n" + FULL + "\r\n")
        # A program started now gets the environment too.
        self.assertTrue(outs[len(lines) + 2].startswith("set\r\nV0=x"), outs[len(lines) + 2])

    def test_empty_environment_and_no_memory(self):
        # The inherited empty block stays in use, with its own size.
        self.run_filled("e", 32)

    def test_no_environment_and_no_memory(self):
        # A block of the shell's own, of 160 bytes.
        self.run_filled("n", 160)


class InputFileTest(ShellTest):
    def test_lines_from_a_file_then_the_keyboard(self):
        # Each line read is echoed (its carriage return too, not its line
        # feed, which ends no line); a last line without a carriage return
        # is run; at the end of the file the shell reads the keyboard.
        self.write("cmds.txt", "echo one\r\n\necho two\r\nrem")
        r = self.shell(["shell < cmds.txt", "echo keys", "exit", "echo first"])
        self.assertTrue(r.text.startswith(BANNER + "C>shell < cmds.txt\r\n" + BANNER +
                                          "C>echo one\rone\r\n\r\n"
                                          "C>echo two\rtwo\r\n\r\nC>rem\r\nC>echo keys\r\nkeys\r\n\r\n"
                                          "C>exit\r\n\r\nC>echo first\r\nfirst\r\n\r\nC>"), r.text)

    def test_input_from_a_device_that_gives_nothing(self):
        # Like the end of a file: the keyboard comes back at once, instead of
        # prompts without end (the limit stops a shell that loops).
        for device in ("nul", "aux", "prn", "com1", "clock$"):
            with self.subTest(device=device):
                line = "shell < " + device
                r = self.shell([line, "echo keys", "exit", "echo first"],
                               options=("--max-instructions", "10000000"))
                self.assertEqual(r.text, BANNER + "C>" + line + "\r\n" + BANNER +
                                 "C>echo keys\r\nkeys\r\n\r\nC>exit\r\n\r\nC>echo first\r\nfirst\r\n\r\nC>")
        # The console itself stays read as the console.
        r = self.shell(["shell < con", "echo keys", "exit"])
        self.assertEqual(r.text, BANNER + "C>shell < con\r\n" + BANNER + "C>echo keys\r\nkeys\r\n\r\nC>exit\r\n\r\nC>")

    def test_exit_from_the_file(self):
        self.write("cmds.txt", "echo in\r\nexit\r\n")
        r = self.shell(["shell < cmds.txt", "echo out"])
        self.assertEqual(r.text, BANNER + "C>shell < cmds.txt\r\n" + BANNER + "C>echo in\rin\r\n\r\n"
                         "C>exit\r\r\nC>echo out\r\nout\r\n\r\nC>")


class LineTest(ShellTest):
    def test_lines_that_do_nothing(self):
        # Nothing is printed for them, not even the empty line after a command.
        lines = ["", "   ", ":label", ":label with words", "  :indented"]
        r = self.shell(lines)
        self.assertEqual(r.text, BANNER + "C>" + "".join(line + "\r\nC>" for line in lines))

    def test_empty_line_after_commands_with_echo_on(self):
        r = self.shell(["echo hi", "rem", "echo off", "echo hi", "rem", "echo", "echo on", "echo"])
        self.assertEqual(r.text, BANNER + "C>echo hi\r\nhi\r\n\r\n"
                         "C>rem\r\n\r\n"
                         "C>echo off\r\n"
                         "C>echo hi\r\nhi\r\n"
                         "C>rem\r\n"
                         "C>echo\r\nEcho is OFF\r\n"
                         "C>echo on\r\n\r\n"
                         "C>echo\r\nEcho is ON\r\n\r\nC>")

    def test_longest_typed_line(self):
        line = "echo " + "y" * 122          # 127 characters: all the buffer takes
        self.assertEqual(self.outputs([line]), ["y" * 122 + "\r\n"])

    def test_many_tokens(self):
        # 62 tokens and more: ECHO still prints the whole line as typed.
        line = "echo" + " a" * 61
        self.assertEqual(self.outputs([line, "echo" + " a," * 40]),
                         [("a " * 61)[:-1] + "\r\n", ("a, " * 40)[:-1] + "\r\n"])


class EchoTest(ShellTest):
    def test_echo_forms(self):
        cases = [
            ("echo", "Echo is ON\r\n"),
            ("echo onx", "onx\r\n"),
            ("echo.", "\r\n"),
            ("echo\\", "\r\n"),
            ("echo.hello", "hello\r\n"),
            ("echo..", ".\r\n"),
            ("echo,on", "on\r\n"),
            ("echo:off", "bad command: could not find or execute 'echo:off'\r\n"),
            ("echo   a    b   ", "a    b   \r\n"),
            ('echo"hi"', '"hi"\r\n'),
            ('echo "a  b"  c', '"a  b"  c\r\n'),
            ("echo+ x", "x\r\n"),            # the glued "+" goes, then the next argument
            ("ECHO hi", "hi\r\n"),
            ("Echo/x", "/x\r\n"),
            ("@echo hi", "hi\r\n"),
            ("@ echo hi", "hi\r\n"),
            ("@", ""),
            ("echox", "bad command: could not find or execute 'echox'\r\n"),
        ]
        outs = self.outputs([c for c, _ in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)

    def test_on_and_off(self):
        r = self.shell(["echo off", "echo", "ECHO ON", "echo", "Echo Off x", "echo", "echo on"])
        self.assertEqual(r.text, BANNER + "C>echo off\r\nC>echo\r\nEcho is OFF\r\n"
                         "C>ECHO ON\r\n\r\nC>echo\r\nEcho is ON\r\n\r\n"
                         "C>Echo Off x\r\nC>echo\r\nEcho is OFF\r\nC>echo on\r\n\r\nC>")

    def test_pause_and_rem(self):
        r = self.run_dos("C:\\SHELL.COM", keys="pause\rkrem anything at all\rrem\r")
        self.assertEqual(r.text, BANNER + "C>pause\r\nPress any key to continue . . . k\r\n\r\n"
                         "C>rem anything at all\r\n\r\nC>rem\r\n\r\nC>")

    def test_pause_discards_keys_typed_before(self):
        # The keys reach the shell only when it waits; PAUSE empties the
        # buffer first, so a pending key is not taken as the answer.
        r = self.shell(["pause"])
        self.assertTrue(r.text.endswith("Press any key to continue . . . "), r.text)


class CommandWordTest(ShellTest):
    BAD = "bad command: could not find or execute '"

    def test_messages(self):
        cases = [
            ("chcp", "command not supported in Keldo\r\n"),
            ("CHCP 850", "command not supported in Keldo\r\n"),
            ("ctty aux", "command not supported in Keldo\r\n"),
            ("notthere", self.BAD + "notthere'\r\n"),
            ("notthere a b", self.BAD + "notthere '\r\n"),
            ("notthere   a", self.BAD + "notthere   '\r\n"),
            ("foo+bar", self.BAD + "foo'\r\n"),
            ("foo/x", self.BAD + "foo'\r\n"),
            ("mv a b", self.BAD + "mv '\r\n"),     # an alias only in UNIX mode
            ("exit", ""),                           # the primary shell stays
            ("exit now", ""),
        ]
        outs = self.outputs([c for c, _ in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)

    def test_unix_aliases(self):
        mv = "command not supported yet !\r\n"
        bad = self.BAD + "mv '\r\n"
        cases = [("unix", mv), ("UNIX", mv), ("unixish", mv), ("uni", bad), ("xunix", bad)]
        for value, expected in cases:
            with self.subTest(value=value):
                outs = self.outputs(["mv a b", "setenv Y=2", "set"], options=("--env", "KELDO=" + value))
                self.assertEqual(outs[0], expected)
                if expected == mv:
                    self.assertEqual(outs[2], "KELDO=%s\r\nY=2\r\n" % value)

    def test_unix_mode_follows_the_variable(self):
        outs = self.outputs(["mv", "set KELDO=Unix", "mv", "set keldo=", "mv"])
        self.assertEqual(outs, [self.BAD + "mv'\r\n", "", "command not supported yet !\r\n",
                                "", self.BAD + "mv'\r\n"])


class DriveTest_(ShellTest):
    def setUp(self):
        super().setUp()
        self.other = self.path("other")
        import os
        os.makedirs(self.other)

    def test_drive_changes(self):
        opts = ("--drive", "A=" + self.other)
        r = self.shell(["a:", "c:", "A:", "q:", "1:", "c:", "a: ", "a:x"], options=opts)
        bad = "bad command: could not find or execute '"
        self.assertEqual(r.text, BANNER + "C>a:\r\n\r\nA>c:\r\n\r\nC>A:\r\n\r\n"
                         "A>q:\r\ninvalid drive\r\n\r\n"
                         "A>1:\r\ninvalid drive\r\n\r\n"
                         "A>c:\r\n\r\n"
                         "C>a: \r\n" + bad + "a: '\r\n\r\n"
                         "C>a:x\r\n" + bad + "a:x'\r\n\r\nC>")


class CtrlCTest(ShellTest):
    def test_ctrl_c_at_the_prompt(self):
        r = self.run_dos("C:\\SHELL.COM", keys="ech\x03echo hi\r")
        self.assertEqual(r.status, 3)
        self.assertEqual(r.text, BANNER + "C>ech^C\r\nC>echo hi\r\nhi\r\n\r\nC>")

    def test_ctrl_c_during_an_internal_command(self):
        r = self.run_dos("C:\\SHELL.COM", keys="echo off\rpause\r\x03echo\r")
        self.assertEqual(r.status, 3)
        self.assertEqual(r.text, BANNER + "C>echo off\r\nC>pause\r\n"
                         "Press any key to continue . . . ^C\r\nC>echo\r\nEcho is OFF\r\nC>")


class TokenizerTest(DriveTest):
    """The tokenizer and list operations, run by sh_tokens on typed lines."""
    programs = ("sh_tokens",)

    def run_ops(self, cases):
        self.run_typed_lines("C:\\SH_TOKENS.COM", [(line, expected + "\r\n") for line, expected in cases])

    def test_splitting(self):
        self.run_ops([
            ("tcopy a+b c", "5 [copy][a][+][b][c]"),
            ("tset x=1", "4 [set][x][=][1]"),
            ("tdir [x]", "4 [dir][[][x][]]"),
            ("techo hello, world", "4 [echo][hello][,][world]"),
            ('ttype "my file.txt"', '2 [type]["my file.txt"]'),
            ('tx"a b"y z', '2 [x"a b"y][z]'),          # a quoted stretch inside a word
            ('tx "a|b>c', '2 [x]["a|b>c]'),            # an unclosed quote runs to the end
            ("ta>>b", "3 [a][>>][b]"),
            ("ta >> b", "3 [a][>>][b]"),
            ("ta>>>b", "4 [a][>>][>][b]"),
            ("ta<b|c", "5 [a][<][b][|][c]"),
            ("t(x)%y%", "6 [(][x][)][%][y][%]"),
            ("tdir/w/p", "3 [dir][/w][/p]"),
            ("t   ", "0 empty "),
            ("mdir -w", "2 [dir][-w]"),                # "-" as the switch character
            ("mdir-w x/y", "3 [dir][-w][x/y]"),
        ])

    def test_capacity(self):
        many = " ".join("abcdefghijklmnopqrstuvwxyz"[i % 26] for i in range(70))
        entries = "".join("[%s]" % c for c in many.split()[:61])
        self.run_ops([
            ("t" + many, "62 " + entries + "[]"),      # the 62nd entry is unmeasured
            ("t" + many[:121], "61 " + "".join("[%s]" % c for c in many[:121].split())),
        ])

    def test_list_operations(self):
        self.run_ops([
            ('q"a""b"', '1 [a"b]'),                    # a doubled quote leaves one
            ('q"x" ab "" "', '4 [x][ab]["][]'),
            ("zcopy a+b c", "5 <a>@5<+>@7<b>@9<c>@11"),
            # The quotes go; the comma's place becomes the NUL that ends c.
            ('zx "a b"+c,d', "6 <a b>@2<+>@7<c>@9<>@10<d>@12"),
            ("wdir /w | more", "4 3 [dir][|][more]"),
            ("wa /x /y b /z", "5 2 [a][b]"),
            ("d a b c", "3 [a][c]"),
            ("d a", "1 now-empty [a]"),
            ("idir a b", "3 90 64"),                   # room for inserts, up to the area's end
        ])

    def test_terminating_a_command_of_a_pipeline(self):
        # The first command's glued tokens move the rest of the line up:
        # the second command's tokens move with their text.
        self.run_ops([
            ("pecho a+b|echo x+y  z", "10 <a>@5<+>@7<b>@9 | @11<x>@16<+>@18<y>@20<z>@23"),
            ("pa+b|c", "5 <+>@1<b>@3 | @5"),
        ])


if __name__ == "__main__":
    unittest.main()
