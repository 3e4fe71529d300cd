"""Batch files end to end: parameters and their expansion, starting one
file from another by name and by CALL, deep and endless CALLs, echo per
level, the memory a waiting caller takes, callers whose file the called one
deletes or renames, how lines are read, GOTO, SHIFT, IF, FOR (with CALL:
in order), "\\autoexec.bat" and Ctrl-C inside batch files, endless loops too."""
import os
import unittest
import fat_referee as ref
from disk_images import make_image, tools_present
from shell_session import ShellTest, BANNER, bat

BAD = "bad command: could not find or execute '"
SYNTAX = "syntax error\r\n"
TOO_LONG = "command line too long\r\n"


def deep_batch(levels):
    """DEEP.BAT, which CALLs itself with a two-part counter (a run of x for
    the tens, a digit for the units) until `levels` levels are open, then
    unwinds, each level showing its own parameters."""
    tens, units = divmod(levels, 10)
    lines = ["@echo off", "if %%1%%2==%s%d goto bottom" % ("x" * (tens + 1), units),
             "if %2==9 call deep %1x 0"]
    lines += ["if %%2==%d call deep %%1 %d" % (d, d + 1) for d in range(8, -1, -1)]
    return bat(*lines, "echo back %1 %2", "goto end", ":bottom", "echo bottom %1 %2", ":end")


class BatchTest(ShellTest):
    programs = ("shell", "sh_exit", "sh_keys")

    def transcript(self, lines, options=(), **files):
        """What the shell shows after its banner while the lines are typed;
        keyword arguments name batch files (NAME_BAT="...") to write first."""
        for name, text in files.items():
            self.write(name.replace("_", "."), text)
        r = self.shell(lines, options=options)
        self.assertTrue(r.text.startswith(BANNER), r.text)
        return r.text[len(BANNER):]

    def quiet_outputs(self, cases, **files):
        """Runs each case's line, a batch file's name with echo off inside,
        and checks what it printed before the next prompt."""
        text = self.transcript([line for line, _ in cases], **files)
        for line, expected in cases:
            head = "C>" + line + "\r\n\r\n"
            self.assertTrue(text.startswith(head), (line, text))
            text = text[len(head):]
            self.assertTrue(text.startswith(expected + "C>"), (line, text))
            text = text[len(expected):]
        self.assertEqual(text, "C>")


class ParameterTest(BatchTest):
    def test_parameters_as_typed(self):
        show = bat("@echo off", "echo [%0] [%1] [%2] [%3] [%9]")
        self.quiet_outputs([
            ("test one two", "[test] [one] [two] [] []\r\n"),
            ("c:\\test a,b", "[c:\\test] [a] [,] [b] []\r\n"),     # the comma is a parameter
            ('TEST "a b" x=y', '[TEST] ["a b"] [x] [=] []\r\n'),   # quotes stay
            ("test > out", "[test] [] [] [] []\r\n"),
            ("call test x > out2", "[test] [x] [] [] []\r\n"),
        ], TEST_BAT=show)
        # The redirection belongs to the line that starts the file.
        self.assertEqual((self.read("out"), self.read("out2")), (b"", b""))

    def test_expansion(self):
        self.quiet_outputs([
            ("vars abc", "100% %1 abc% 50% 12 %NOPE% a%NOPE b\r\n"
                         "c:\\bin c:\\bin\r\n%1\r\nEcho is OFF\r\n"),
        ], VARS_BAT=bat("@echo off", "set X=1", "set Y=2", "path c:\\bin",
                        "echo 100%% %%1 %1% 50% %X%%Y% %NOPE% a%NOPE b",
                        "echo %path% %PATH%", "set V=%%1", "echo %V%", "echo %2"))
        # Typed at the prompt, nothing is expanded.
        self.assertIn("C>echo %1 %path%\r\n%1 %path%\r\n", self.transcript(["echo %1 %path%"]))

    def test_expansion_beyond_a_line(self):
        # 128 characters after expansion are run; one more is refused.
        self.quiet_outputs([
            ("long", "x" * 123 + "\r\n" + TOO_LONG + "after\r\n"),
        ], LONG_BAT=bat("@echo off", "set V=" + "x" * 100, "echo %V%" + "x" * 23,
                        "echo %V%" + "x" * 24, "echo after"))

    def test_more_than_ten_tokens(self):
        # The eleventh and twelfth arguments come in through SHIFT.
        self.quiet_outputs([
            ("s 1 2 3 4 5 6 7 8 9 10 11 12",
             "s 1 9\r\n1 2 10\r\n2 3 11\r\n3 4 12\r\n4 5 []\r\n"),
        ], S_BAT=bat("@echo off", "echo %0 %1 %9", "shift", "echo %0 %1 %9", "shift", "echo %0 %1 %9",
                     "shift", "echo %0 %1 %9", "shift", "echo %0 %1 [%9]"))

    def test_shift(self):
        self.quiet_outputs([
            ("s a b c", "s a b c\r\na b c []\r\nb c [] []\r\n[] [] [] []\r\n[] [] [] []\r\n"),
        ], S_BAT=bat("@echo off", "echo %0 %1 %2 %3", "shift", "echo %0 %1 %2 [%3]",
                     "shift", "echo %0 %1 [%2] [%3]", "shift", "shift",
                     "echo [%0] [%1] [%2] [%3]", "shift", "echo [%0] [%1] [%2] [%3]"))


class CallTest(BatchTest):
    programs = BatchTest.programs + ("sh_memory",)

    def test_replace_and_call(self):
        self.quiet_outputs([
            ("a z", "a1\r\nb b x\r\na2 z\r\nc\r\n"),
            ("a", "a1\r\nb b x\r\na2 \r\nc\r\n"),
        ], A_BAT=bat("@echo off", "echo a1", "call b x", "echo a2 %1", "c", "echo never"),
           B_BAT=bat("echo b %0 %1"), C_BAT=bat("echo c"))

    def test_call_forms(self):
        self.quiet_outputs([
            ("f", "one\r\n" + BAD + "missing'\r\n" + "parameter(s) missing\r\n" * 3 +
                  "one\r\none\r\nin prog\r\n5\r\nafter\r\n"),
        ], F_BAT=bat("@echo off", "call one", "call missing", "call", "lh", "loadhigh", "lh one",
                     "loadhigh one", "call sh_exit 4", "if errorlevel 4 echo in prog",
                     "lh sh_exit 5", "if errorlevel 5 echo 5", "echo after"),
           ONE_BAT=bat("echo one"))

    def test_call_at_the_prompt_keeps_the_echo_state(self):
        text = self.transcript(["call b q", "echo off", "call b r", "echo on"], B_BAT=bat("echo b %0 %1"))
        self.assertEqual(text, "C>call b q\r\n\r\nC>echo b b q\r\nb b q\r\n\r\n"
                               "C>echo off\r\nC>call b r\r\nb b r\r\nC>echo on\r\n\r\nC>")

    def test_deep_self_call(self):
        # 120 levels, each with its own parameters back when the one it called ends.
        text = self.transcript(["deep x 1"], DEEP_BAT=deep_batch(120))
        lines = ["bottom " + self.level_params(120)] + ["back " + self.level_params(n) for n in range(119, 0, -1)]
        self.assertEqual(text, "C>deep x 1\r\n\r\n" + "".join(line + "\r\n" for line in lines) + "C>")

    @staticmethod
    def level_params(n):
        """The parameters of level n (1 = the first) of DEEP.BAT."""
        return "x" * (n // 10 + 1) + " " + str(n % 10)

    def test_call_without_end(self):
        # The levels take memory until there is none: every level ends, the
        # memory comes back, and the next CALLs work as before.
        text = self.transcript(["loop", "echo hi", "deep x 1", "sh_exit 2", "if errorlevel 2 echo ran"],
                               LOOP_BAT=bat("@echo off", "call loop"), DEEP_BAT=deep_batch(30))
        self.assertTrue(text.startswith("C>loop\r\n\r\nnot enough memory for call, batch files ended\r\n"
                                        "C>echo hi\r\nhi\r\n\r\nC>deep x 1\r\n\r\nbottom xxxx 0\r\n"), text)
        self.assertTrue(text.endswith("back x 1\r\nC>sh_exit 2\r\n\r\nC>if errorlevel 2 echo ran\r\n"
                                      "ran\r\n\r\nC>"), text)

    def test_echo_state_per_level(self):
        text = self.transcript(["e1", "echo"], E1_BAT=bat("echo off", "call e2", "echo"),
                               E2_BAT=bat("echo", "echo on", "echo"))
        # The called file starts with its caller's state and changes only its
        # own; the outermost file's end turns echo on.
        self.assertEqual(text, "C>e1\r\n\r\nC>echo off\r\nEcho is OFF\r\n\r\n"
                               "C>echo\r\nEcho is ON\r\n\r\nEcho is OFF\r\nC>echo\r\nEcho is ON\r\n\r\nC>")

    def test_memory_of_a_waiting_caller(self):
        # A caller waits in a block as long as what it holds: a few
        # paragraphs a level, against the 40 a frame of the largest size took.
        x = "x" * 41
        text = self.transcript(["m x"], M_BAT=bat("@echo off", "if %1==x sh_memory", "if %%1==%s goto bottom" % x,
                                                   "call m %1x", "goto end", ":bottom", "sh_memory", ":end"))
        top, deep = (int(n) for n in text.split("\r\n")[2:4])
        self.assertLessEqual((top - deep) / 40, 6.5, text)

    def test_caller_goes_on_from_another_drive(self):
        # The caller's file opens again by its full name, whatever drive or
        # directory is current when the called file ends.
        os.makedirs(self.path("A"))
        self.write("A/IN.BAT", bat("echo in %0"))
        text = self.transcript(["x"], options=("--drive", "A=" + self.path("A")),
                               X_BAT=bat("@echo off", "a:", "call in", "c:", "echo back"))
        self.assertEqual(text, "C>x\r\n\r\nin in\r\nback\r\nC>")


class CallerFileTest(BatchTest):
    """A called file that deletes or renames its caller: the caller's file is
    held open, so it goes on at its next line."""
    FILES = {"A.BAT": bat("@echo off", "echo a1", "call b", "echo a2", "echo a3"),
             "B.BAT": bat("del a.bat", "if not exist a.bat echo a gone"),
             "R.BAT": bat("@echo off", "echo r1", "call rr", "echo r2"),
             "RR.BAT": bat("ren r.bat q.bat")}
    CASES = [("a", "a1\r\na gone\r\na2\r\na3\r\n"), ("r", "r1\r\nr2\r\n")]

    def test_on_a_folder_drive(self):
        self.quiet_outputs(self.CASES, **{name.replace(".", "_"): text for name, text in self.FILES.items()})
        self.assertEqual(sorted(self.tree()), ["B.BAT", "RR.BAT", "q.bat"])

    @unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
    def test_on_a_fat_image(self):
        image = make_image(self.path("d.img"), 1440)
        for name, text in self.FILES.items():
            ref.put(image, text.encode(), name)
        text = self.transcript([line for line, _ in self.CASES], options=("--disk", "D=" + image, "--cwd", "D:\\"))
        self.assertEqual(text, "".join("D>%s\r\n\r\n%s" % case for case in self.CASES) + "D>")
        self.assertEqual(sorted(e.long or e.short for e in ref.listing(image).values()), ["B.BAT", "RR.BAT", "q.bat"])
        status, report = ref.fsck(image)
        self.assertEqual(status, 0, report)

    def test_beyond_the_files_held_open(self):
        # Ten callers are held open (of DOS's twenty handles, five are the
        # standard ones and the running file has one); deeper ones are
        # closed, and open again by name. When the file is renamed at level
        # 12, level 11 cannot open it again and ends; the ten go on.
        x = "x" * 12
        self.quiet_outputs([
            ("d x", "bottom %s\r\n" % x + "".join("back %s\r\n" % ("x" * n) for n in range(10, 0, -1))),
        ], D_BAT=bat("@echo off", "if %%1==%s goto bottom" % x, "call d %1x", "echo back %1", "goto end",
                     ":bottom", "ren d.bat e.bat", "echo bottom %1", ":end"))


class LineTest(BatchTest):
    def test_line_reading(self):
        long_line = "echo " + "x" * 130
        cases = [
            ("echo a\r\necho b", "a\r\n"),                     # no carriage return: not run
            (long_line + "\r\necho next\r\n", "x" * 123 + "\r\nnext\r\n"),
            ("echo " + "y" * 122 + "\r\necho after\r\n", "y" * 122 + "\r\nafter\r\n"),
            ("echo a\necho b\r\necho c\r\n", "a\necho b\r\nc\r\n"),   # a line feed ends no line
            ("echo a\necho b\n", ""),
            ("echo a\recho b\r", "a\r\nb\r\n"),
            ("\r\n\r\n%1\r\necho z\x1a\r\n", "z\x1a\r\n"),
        ]
        for i, (content, expected) in enumerate(cases):
            with self.subTest(case=i):
                self.quiet_outputs([("t", expected)], T_BAT="@echo off\r\n" + content)

    def test_echo_of_lines(self):
        text = self.transcript(["t"], T_BAT=bat("@echo x", "  @echo y", "", "   echo z", "%1"))
        self.assertEqual(text, "C>t\r\n\r\nx\r\n\r\nC>@echo y\r\ny\r\n\r\nC>\r\n"
                               "C>echo z\r\nz\r\n\r\nC>\r\nC>")

    def test_autoexec(self):
        self.write("AUTOEXEC.BAT", bat("@echo off", "echo auto [%0] [%1]", "call b", "echo done"))
        self.write("B.BAT", bat("echo b"))
        r = self.shell(["echo"])
        self.assertEqual(r.text, BANNER + "auto [] []\r\nb\r\ndone\r\nC>echo\r\nEcho is ON\r\n\r\nC>")


class GotoTest(BatchTest):
    GOTO = bat("@echo off", "goto %1", ":end", "echo at end", "goto done", "   :Start",
               "echo at start", "goto done", ": spaced", "echo at spaced", "goto done",
               "jumpless", "echo at jumpless", "goto done", ":%2", "echo at second", ":done")

    def test_labels(self):
        self.quiet_outputs([
            ("g end", "at end\r\n"),
            ("g :end", "at end\r\n"),
            ("g ::END", "at end\r\n"),
            ("g start", "at start\r\n"),
            ("g spaced", "at spaced\r\n"),
            ("g en", "at end\r\n"),                  # a prefix of the first label line
            ("g jump", "at jumpless\r\n"),           # a line needs no colon
            ("g echo", ""),                          # "echo at end" is such a line too
            ("g zz zz", "at second\r\n"),            # labels are expanded
            # The file ends during the GOTO: echo is on when the line is over.
            ("g nowhere", "\r\n"),
        ], G_BAT=self.GOTO)

    def test_missing_label_in_a_called_file(self):
        self.quiet_outputs([
            ("a", "a1\r\nb1\r\na2\r\n"),
        ], A_BAT=bat("@echo off", "echo a1", "call b", "echo a2"),
           B_BAT=bat("echo b1", "goto nowhere", "echo b2"))

    def test_goto_at_the_prompt(self):
        self.assertIn("C>goto end\r\n\r\nC>", self.transcript(["goto end"]))


class IfTest(BatchTest):
    def setUp(self):
        super().setUp()
        self.write("F.TXT", "x")
        self.write("HID.TXT", "x")
        os.setxattr(self.path("HID.TXT"), "user.keldo.attributes", b"H")
        self.write("SYS.DAT", "x")
        os.setxattr(self.path("SYS.DAT"), "user.keldo.attributes", b"S")
        os.makedirs(self.path("SUB"))

    def test_forms(self):
        cases = [
            ("sh_exit 3", ""),
            ("if errorlevel 3 echo yes", "yes\r\n"),
            ("if errorlevel 4 echo no", ""),
            ("if not errorlevel 4 echo yes", "yes\r\n"),
            ("if errorlevel 0 echo yes", "yes\r\n"),
            ("if ERRORLEVEL 2 echo yes", "yes\r\n"),
            ("if errorlevel 65539 echo no", ""),   # beyond 16 bits: above every return code
            ("if errorlevel 1x echo no", SYNTAX),
            ("if errorlevel", SYNTAX),
            ("if abc==abc echo yes", "yes\r\n"),
            ("if abc == abc echo yes", "yes\r\n"),
            ("if abc== abc echo yes", "yes\r\n"),
            ("if ABC==abc echo no", ""),
            ("if not abc==abcd echo yes", "yes\r\n"),
            ("if not not==not echo no", ""),
            ("if a = = a echo no", SYNTAX),
            ("if ==x echo no", SYNTAX),
            ("if abc echo no", SYNTAX),
            ("if", SYNTAX),
            ("if abc==abc", ""),
            ("if exist f.txt echo yes", "yes\r\n"),
            ("if exist F.TXT echo yes", "yes\r\n"),
            ("if exist *.txt echo yes", "yes\r\n"),
            ("if exist sub echo yes", "yes\r\n"),
            ("if exist sub\\..\\f.txt echo yes", "yes\r\n"),
            ("if exist nope echo no", ""),
            ("if not exist nope echo yes", "yes\r\n"),
            ("if not exist f.txt echo no", ""),
            ("if exist hid.txt echo no", ""),
            ("if exist sys.dat echo no", ""),
            ("if exists f.txt echo yes", "yes\r\n"),
            ("if exist", SYNTAX),
            ("if exist f.txt if abc==abc if not exist nope echo yes", "yes\r\n"),
            ("if exist f.txt echo yes > out.txt", ""),
        ]
        outs = self.outputs([line for line, _ in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)
        self.assertEqual(self.read("out.txt"), b"yes \r\n")

    def test_in_a_batch_file(self):
        # An empty parameter leaves IF without its first string.
        self.quiet_outputs([
            ("t x", "is x\r\n"),
            ("t", SYNTAX + "not x\r\n"),
        ], T_BAT=bat("@echo off", "if %1==x echo is x", "if not %1.==x. echo not x"))



class BackDoorTest(BatchTest):
    programs = ("shell", "sh_backdoor")
    BACK = "back, registers kept\r\n"

    def test_batch_commands_through_the_back_door(self):
        # The batch files stay the shell's while a program's call runs.
        self.quiet_outputs([
            ("g q", self.BACK + "after skip q\r\n" + self.BACK + "in sub x\r\nend q\r\n"),
        ], G_BAT=bat("@echo off", "sh_backdoor goto skip", "echo skipped", ":skip", "echo after skip %1",
                     "sh_backdoor call sub x", "echo end %1"), SUB_BAT=bat("echo in sub %1"))
        text = self.transcript(["sh_backdoor call sub bd", "echo after"])
        self.assertTrue(text.endswith("C>sh_backdoor call sub bd\r\n\r\n" + self.BACK + "\r\n"
                                      "C>echo in sub bd\r\nin sub bd\r\n\r\nC>echo after\r\nafter\r\n\r\nC>"),
                        text)

    def test_nesting_is_bounded_by_the_stack(self):
        # At the prompt and through the back door alike: twelve chained IFs
        # (as many as a line holds) and FOR three deep with a DIR inside
        # run; a fourth FOR does not fit, is refused, and the shell goes on.
        self.write("A.TXT", "x")
        ifs = "if a==a " * 12 + "echo deep"
        fors = "for %a in (1) do for %b in (2) do for %c in (3) do "
        four = "for %d in (4) do " + fors + "echo %d%a%b%c"
        lines = [ifs, fors + "dir /b a.txt", fors + "echo %a%b%c", four]
        text = self.shell(lines + ["sh_backdoor " + line for line in lines] + ["echo alive"]).text
        # Each twice: at the prompt, then through the back door.
        for want in ("\r\ndeep\r\n", "C>dir /b a.txt\r\nA        TXT         1", "C>echo 123\r\n123\r\n",
                     "C>for %c in (3) do echo 412%c\r\ncommands nested too deeply\r\n"):
            self.assertEqual(text.count(want), 2, want)
        self.assertNotIn("4123", text)
        self.assertEqual(text.count("back, registers kept"), 4)
        self.assertTrue(text.endswith("C>echo alive\r\nalive\r\n\r\nC>"), text)


class ForTest(BatchTest):
    def setUp(self):
        super().setUp()
        for name in ("A.TXT", "B.TXT", "SUB/C.TXT", "SUB/D.TXT"):
            self.write(name, "x")
        self.write("H.TXT", "x")
        os.setxattr(self.path("H.TXT"), "user.keldo.attributes", b"H")
        os.makedirs(self.path("DIR.TXT"))

    def test_at_the_prompt(self):
        text = self.transcript(["for %x in (a b) do echo %x"])
        self.assertEqual(text, "C>for %x in (a b) do echo %x\r\n"
                               "C>echo a\r\na\r\n\r\nC>echo b\r\nb\r\n\r\n\r\nC>")

    def test_elements_and_errors(self):
        # Each line in a batch file of its own, with echo off.
        cases = [
            ("for %%X in (a) do echo %%x", "C>echo a\r\na\r\n"),
            ("for %%x in (a,b) do echo [%%x]", "C>echo [a]\r\n[a]\r\nC>echo [,]\r\n[,]\r\nC>echo [b]\r\n[b]\r\n"),
            ("for %%x in () do echo %%x", ""),
            ("for %%x in (a) do echo %%%%x%%y", "C>echo %a%y\r\n%a%y\r\n"),
            ("for %%x in (a)) do echo %%x", "C>echo a\r\na\r\n"),
            ("for %%x in (nomatch*) do echo %%x", ""),
            ("for %%x in (a b) echo %%x", SYNTAX),
            ("for %%x on (a) do echo %%x", SYNTAX),
            ("for %%x in (a do echo %%x", SYNTAX),
            ("for %%x in (a) do", SYNTAX),
            ("for x in (a) do echo x", SYNTAX),
        ]
        files = {"T%d_BAT" % i: bat("@echo off", line) for i, (line, _) in enumerate(cases)}
        self.quiet_outputs([("t%d" % i, expected) for i, (_, expected) in enumerate(cases)], **files)

    def test_files(self):
        self.quiet_outputs([
            ("f", "C>echo A.TXT\r\nA.TXT\r\nC>echo B.TXT\r\nB.TXT\r\n"
                  "C>echo C.TXT\r\nC.TXT\r\nC>echo D.TXT\r\nD.TXT\r\nC>echo x\r\nx\r\n"),
        ], F_BAT=bat("@echo off", "for %%f in (*.txt sub\\*.txt x) do echo %%f"))

    def test_single_percent_in_a_batch_file(self):
        self.quiet_outputs([
            ("f", "C>echo a\r\na\r\nC>echo b\r\nb\r\n"),
        ], F_BAT=bat("@echo off", "for %x in (a b) do echo %x"))

    def test_long_names(self):
        fits, too_long = "n" * 119 + ".lng", "m" * 200 + ".lng"
        self.write(fits, "x")
        self.write(too_long, "x")
        self.quiet_outputs([
            ("f", TOO_LONG + "C>echo " + fits + "\r\n" + fits + "\r\n"),
        ], F_BAT=bat("@echo off", "for %%f in (*.lng) do echo %%f"))

    def test_call_in_order(self):
        # Each called file runs to its end before the next element: in a
        # batch file, in a file it calls, over the matches of a wildcard,
        # in FOR within FOR.
        self.quiet_outputs([
            ("t", "C>call x a\r\nx a\r\nx a end\r\n"
                  "C>call x b\r\nx b\r\nC>call y b1\r\ny b1\r\nC>call y b2\r\ny b2\r\nC>call y b3\r\ny b3\r\nx b end\r\n"
                  "C>call x c\r\nx c\r\nx c end\r\n"
                  "C>call y A.TXT\r\ny A.TXT\r\nC>call y B.TXT\r\ny B.TXT\r\n"
                  "C>for %b in (p q) do call y 1%b\r\nC>call y 1p\r\ny 1p\r\nC>call y 1q\r\ny 1q\r\n"
                  "C>for %b in (p q) do call y 2%b\r\nC>call y 2p\r\ny 2p\r\nC>call y 2q\r\ny 2q\r\nt end\r\n"),
        ], T_BAT=bat("@echo off", "for %%x in (a b c) do call x %%x", "for %%f in (*.txt) do call y %%f",
                     "for %%a in (1 2) do for %%b in (p q) do call y %%a%%b", "echo t end"),
           X_BAT=bat("echo x %1", "if %1==b for %%y in (1 2 3) do call y %1%%y", "echo x %1 end"),
           Y_BAT=bat("echo y %1"))

    def test_call_in_order_at_the_prompt(self):
        text = self.transcript(["for %x in (1 2 3) do call y %x", "echo after"], Y_BAT=bat("@echo y %1"))
        self.assertEqual(text, "C>for %x in (1 2 3) do call y %x\r\nC>call y 1\r\n\r\n\r\ny 1\r\n\r\n"
                               "C>call y 2\r\n\r\ny 2\r\n\r\nC>call y 3\r\n\r\ny 3\r\n\r\n"
                               "C>echo after\r\nafter\r\n\r\nC>")

    def test_nested(self):
        self.quiet_outputs([
            ("f", "C>for %y in (1 2) do echo a%y\r\nC>echo a1\r\na1\r\nC>echo a2\r\na2\r\n"),
        ], F_BAT=bat("@echo off", "for %%x in (a) do for %%y in (1 2) do echo %%x%%y"))


class CtrlCTest(BatchTest):
    def test_in_a_nested_batch_file(self):
        self.write("OUTER.BAT", bat("@echo off", "call inner", "echo outer after"))
        self.write("INNER.BAT", bat("echo in inner", "pause", "echo inner after"))
        # Batch lines look for a Ctrl-C, and so take a key typed ahead (k):
        # while it waits, the next key comes only when PAUSE, having flushed
        # it, reads one.
        r = self.run_dos("C:\\SHELL.COM", keys="outer\rk\x03echo\r")
        self.assertEqual(r.text, BANNER + "C>outer\r\n\r\nin inner\r\nPress any key to continue . . . ^C\r\n"
                                          "C>echo\r\nEcho is ON\r\n\r\nC>")

    def test_endless_loops(self):
        # A loop that makes no console call, BREAK OFF or ON, and a file that
        # runs itself again by name: Ctrl-C ends each at its next line.
        self.write("LOOP.BAT", bat(":top", "goto top"))
        self.write("AGAIN.BAT", bat("@echo off", "again"))
        r = self.run_dos("C:\\SHELL.COM", keys="break off\rloop\r\x03again\r\x03break on\rloop\r\x03echo\r",
                         options=("--max-instructions", "50000000"))
        self.assertEqual(r.status, 3, r.err)
        self.assertEqual(r.text, BANNER + "C>break off\r\n\r\nC>loop\r\n\r\n^C\r\nC>again\r\n\r\n^C\r\n"
                                          "C>break on\r\n\r\nC>loop\r\n\r\n^C\r\nC>echo\r\nEcho is ON\r\n\r\nC>")

    def test_in_a_called_file_of_a_for_loop(self):
        # Every level ends, and the loop that made the CALL with them.
        self.write("P.BAT", bat("@echo off", "echo p %1", "pause", "echo p after"))
        r = self.run_dos("C:\\SHELL.COM", keys="for %x in (a b) do call p %x\rk\x03echo\r")
        self.assertEqual(r.text, BANNER + "C>for %x in (a b) do call p %x\r\nC>call p a\r\n\r\n\r\np a\r\n"
                                          "Press any key to continue . . . ^C\r\nC>echo\r\nEcho is ON\r\n\r\nC>")

    def test_in_a_program_of_a_batch_file(self):
        self.write("P.BAT", bat("@echo off", "sh_keys", "echo after %1"))
        r = self.run_dos("C:\\SHELL.COM", keys="p z\ra\x03echo\r")
        self.assertEqual(r.text, BANNER + "C>p z\r\n\r\nwaiting\r\nkey a\r\n^C\r\nafter z\r\n"
                                          "C>echo\r\nEcho is ON\r\n\r\nC>")


if __name__ == "__main__":
    unittest.main()
