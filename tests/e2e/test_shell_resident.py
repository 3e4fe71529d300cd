"""The shell's two parts: the resident part that stays in the shell's
block, and the commands' part at the top of memory, where programs may
overwrite it. After every program, and before every back-door line, it is
checked and, when changed, read again from the shell's file; the command in
progress goes on where it stood. The critical-error handler of the shell
and of the programs it runs. The memory the shell holds."""
import os
import re
import shutil
import struct
import unittest
from shell_session import BANNER, ShellTest, bat, elf_symbol, shell_symbol, RESIDENT_TRANSIENT
from disk_images import make_image
from keldo import program
import fat_referee as ref

ESC = "\x1b"
RELOAD = ("\r\ncannot reload the shell's commands from C:\\SHELL.COM\r\n"
          "press a key to try again, or Esc to name the shell's file\r\n")
PATH_PROMPT = "path of the shell's file: "
NOT_READY = "\r\nNot ready reading drive A\r\n"
QUESTION = "Abort, Retry, Fail?"
GOAL_AT_PROMPT = 0x180      # paragraphs the shell may hold at its prompt
WHILE_PROGRAM = 0x200       # and more while a program it started runs


class OverwrittenTest(ShellTest):
    """sh_trash overwrites every byte of the memory it was given, the
    shell's commands and their state with it."""
    programs = ("shell", "sh_trash", "sh_owned", "sh_backdoor", "sh_top")

    def test_the_command_goes_on_where_it_stood(self):
        self.write("loop.bat", bat("@echo off", "for %%x in (1 2 3) do sh_trash %%x", "echo after the loop %1"))
        self.write("outer.bat", bat("@echo off", "call inner deep", "echo outer goes on"))
        self.write("inner.bat", bat("sh_trash 4", "if errorlevel 4 echo in %1 four"))
        text = self.shell(["sh_trash 7", "if errorlevel 7 echo seven", "loop z", "outer",
                           "sh_trash 1 | sh_trash 2", "if errorlevel 2 echo two", "echo end"]).text
        self.assertEqual(text, BANNER + "C>sh_trash 7\r\ncode 7\r\n\r\nC>if errorlevel 7 echo seven\r\nseven\r\n\r\n"
                         "C>loop z\r\n\r\nC>sh_trash 1\r\ncode 1\r\nC>sh_trash 2\r\ncode 2\r\nC>sh_trash 3\r\n"
                         "code 3\r\nafter the loop z\r\nC>outer\r\n\r\ncode 4\r\nin deep four\r\nouter goes on\r\n"
                         "C>sh_trash 1 | sh_trash 2\r\ncode 2\r\n\r\nC>if errorlevel 2 echo two\r\ntwo\r\n\r\n"
                         "C>echo end\r\nend\r\n\r\nC>")
        self.assertEqual(set(self.tree()), {"loop.bat", "outer.bat", "inner.bat"})   # no pipe file stays

    def test_read_again_elsewhere(self):
        # A resident program took the commands' memory at the top and
        # overwrote it: they are read into the highest free block below and
        # go on from there, as often as a program overwrites them again.
        outs = self.outputs(["sh_top", "echo after", "sh_trash 3", "if errorlevel 3 echo three", "echo end"])
        self.assertEqual(outs, ["", "after\r\n", "code 3\r\n", "three\r\n", "end\r\n"])

    def test_ten_runs_leave_memory_as_one_does(self):
        once = self.memory_blocks(self.memory_at_exit("sh_trash 1\r"))
        self.assertEqual(self.memory_blocks(self.memory_at_exit("sh_trash 1\r" * 10)), once)

    def test_the_back_door(self):
        # Whole, the line runs; overwritten, in the memory of the program
        # that keeps it all, the line does not run; given back to DOS first,
        # the commands are read into it and the line runs there.
        outs = self.outputs(["sh_backdoor echo whole", "sh_trash -b echo kept", "sh_trash -f echo given",
                             "echo end"])
        self.assertEqual(outs, ["whole\r\n\r\nback, registers kept\r\n",
                                "\r\nthe shell's commands are damaged: line not run\r\nback\r\n",
                                "given\r\n\r\nback\r\n", "end\r\n"])


class ShellFileTest(ShellTest):
    """The commands read again from the shell's file, and what happens when
    it cannot be read: the shell says so, naming the file, and waits for a
    key to try again; Esc names another copy."""
    programs = ("shell", "sh_trash")

    def setUp(self):
        super().setUp()
        os.makedirs(self.path("KEEP"))
        shutil.copy(program("shell"), self.path("KEEP", "SHELL.COM"))

    def session(self, keys):
        r = self.run_dos("C:\\SHELL.COM", keys=keys)
        self.assertEqual(r.status, 3, r.err)
        return r.text

    def test_deleted(self):
        # A key tries again and fails again; Esc and an empty answer keep
        # the path; then the copy's path.
        text = self.session("del shell.com\rsh_trash 2\rx" + ESC + "\r" + ESC + "c:\\keep\\shell.com\r"
                            "if errorlevel 2 echo two\r")
        self.assertIn("C>sh_trash 2\r\ncode 2\r\n" + RELOAD + RELOAD + PATH_PROMPT + "\r\n" + RELOAD +
                      PATH_PROMPT + "c:\\keep\\shell.com\r\n\r\nC>if errorlevel 2 echo two\r\ntwo\r\n", text)

    def test_overwritten(self):
        text = self.session("echo another file> shell.com\rsh_trash 3\r" + ESC + "c:\\keep\\shell.com\r"
                            "if errorlevel 3 echo three\r")
        self.assertIn("C>sh_trash 3\r\ncode 3\r\n" + RELOAD + PATH_PROMPT + "c:\\keep\\shell.com\r\n\r\n"
                      "C>if errorlevel 3 echo three\r\nthree\r\n", text)

    def test_without_its_file(self):
        # A shell that cannot read its own file at start-up stays whole in
        # its block, as DOS loaded it: a program cannot overwrite it, and
        # nothing is read again.
        for name in ("sh_noopen", "sh_owned"):
            shutil.copy(program(name), self.path(name.upper() + ".COM"))
        text = self.session("sh_noopen\rsh_owned " + shell_symbol("env_segment") + "\rsh_trash 5\r"
                            "if errorlevel 5 echo five\r")
        whole = int(text.split("C>sh_owned ")[1].split("\r\n")[1].split()[0])
        self.assertGreater(whole, 0x800)
        self.assertIn("C>if errorlevel 5 echo five\r\nfive\r\n", text)
        self.assertNotIn("cannot reload", text)


class MemoryTest(ShellTest):
    """What the shell holds, every block it owns but its environment."""
    programs = ("shell", "sh_owned", "sh_upper")

    def held_at_the_prompt(self):
        memory = self.memory_at_exit("echo\r")
        blocks = self.memory_blocks(memory)
        psp = next(segment for owner, size, segment in blocks if segment == owner)
        environments = {struct.unpack_from("<H", memory, psp * 16 + 0x2C)[0]}
        transient = struct.unpack_from("<H", memory, psp * 16 + elf_symbol("shell_resident.elf", "resident") +
                                       RESIDENT_TRANSIENT)[0]
        environments.add(struct.unpack_from("<H", memory, transient * 16 + elf_symbol("shell.elf", "env_segment"))[0])
        return sum(size for owner, size, segment in blocks if owner == psp and segment not in environments)

    def test_at_the_prompt_and_while_a_program_runs(self):
        prompt = self.held_at_the_prompt()
        self.assertLessEqual(prompt, GOAL_AT_PROMPT)
        owned = "sh_owned " + shell_symbol("env_segment")
        self.write("for.bat", bat("@echo off", "for %%x in (1) do " + owned))
        self.write("incall.bat", bat("@echo off", "call for"))
        self.write("deep.bat", bat("@echo off", "if %1==xxxxxxxxxxxxxxxxxxxx goto bottom", "call deep %1x",
                                   "goto end", ":bottom", owned, ":end"))
        text = self.shell([owned, "incall", "deep x", owned + " | sh_upper", "echo x | " + owned]).text
        figures = re.findall(r"\n(\d+) \d+\r", text)
        self.assertEqual(len(figures), 5, text)
        for what, held in zip(("at the prompt", "FOR in a CALLed file", "CALL 20 levels deep",
                               "a pipe's first half", "a pipe's second half"), figures):
            self.assertLessEqual(int(held), prompt + WHILE_PROGRAM, what)


class CriticalErrorTest(ShellTest):
    """A drive that is not ready (a faulty image as A:): the question on the
    screen, the answer from the keyboard, in either case."""
    programs = ("shell", "sh_disk")

    def session(self, keys):
        shutil.copy(program("shell"), self.path("image.dat"))   # any bytes do: no read succeeds
        r = self.run_dos("C:\\SHELL.COM", keys=keys, options=("--disk", "A=" + self.path("image.dat") + ",faulty"))
        self.assertEqual(r.status, 3, r.err)
        return r.text

    def test_a_program_s_error(self):
        # Abort ends the program (the shell goes on); another key asks again;
        # Retry meets the error again; Fail gives the program the error.
        self.write("in.txt", "\r\n")
        text = self.session("sh_disk\rxa" + "if errorlevel 1 echo one\r" + "sh_disk\rrF" +
                            "if errorlevel 1 echo one\r" + "sh_disk < in.txt\rf")
        self.assertIn("C>sh_disk\r\n" + NOT_READY + QUESTION + "\r\n" + QUESTION + "a\r\n\r\n"
                      "C>if errorlevel 1 echo one\r\n\r\n", text)
        self.assertIn("C>sh_disk\r\n" + NOT_READY + QUESTION + "r\r\n" + NOT_READY + QUESTION + "F\r\n"
                      "error 83\r\n\r\nC>if errorlevel 1 echo one\r\none\r\n", text)
        # With standard input redirected the answer still comes from the keyboard.
        self.assertIn("C>sh_disk < in.txt\r\n" + NOT_READY + QUESTION + "f\r\nerror 83\r\n", text)

    def test_the_shell_s_own_error(self):
        # Abort ends the command, and every batch level, as Ctrl-C does;
        # Fail fails the call, and the command reports it.
        self.write("b.bat", bat("@echo off", "call c", "echo b goes on"))
        self.write("c.bat", bat("dir a:", "echo c goes on"))
        text = self.session("dir a:\ra" + "dir a:\rf" + "copy a:x.txt c:\rA" + "copy a:x.txt c:\rf" +
                            "b\ra" + "echo end\r")
        self.assertIn("C>dir a:\r\n" + NOT_READY + QUESTION + "a\r\nC>", text)
        self.assertIn("C>dir a:\r\n" + NOT_READY + QUESTION + "f\r\noperation failed\r\n\r\nC>", text)
        self.assertIn("C>copy a:x.txt c:\r\n" + NOT_READY + QUESTION + "A\r\nC>", text)
        self.assertIn("C>copy a:x.txt c:\r\n" + NOT_READY + QUESTION + "f\r\nfile not found\r\n", text)
        self.assertIn("C>b\r\n\r\n" + NOT_READY + QUESTION + "a\r\nC>echo end\r\nend\r\n", text)
        self.assertNotIn("goes on", text)

    def test_a_write_protected_disk(self):
        # The critical error DOS raises for a write-protected diskette, for
        # MD, RD and a redirection: Fail reports it, Abort ends the command.
        image = self.path("ro.img")
        make_image(image, 1440)
        ref.mkdir(image, "SUB")
        with open(image, "rb") as f:
            before = f.read()
        r = self.run_dos("C:\\SHELL.COM", keys="md a:\\x\rf" + "echo hi > a:\\y.txt\rf" + "echo hi > a:\\y.txt\ra" +
                         "rd a:\\sub\rrf" + "echo end\r", options=("--disk", "A=" + image + ",readonly"))
        self.assertEqual(r.status, 3, r.err)
        protect = "\r\nWrite protect error writing drive A\r\n" + QUESTION
        for line, answers, after in (("md a:\\x", "f", "\r\nwrite-protected disk\r\n"),
                                     ("echo hi > a:\\y.txt", "f", "\r\nwrite-protected disk\r\nhi \r\n"),
                                     ("echo hi > a:\\y.txt", "a", "\r\nC>rd"),
                                     ("rd a:\\sub", "rf", "\r\nwrite-protected disk\r\n")):
            self.assertIn("C>" + line + "\r\n" + "\r\n".join(protect + a for a in answers) + after, r.text)
        with open(image, "rb") as f:
            self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
