"""Runs scripts of file service calls (tests/programs/fs_run.cpp) on keldo-pc."""
import os
import shutil
import tempfile
from keldo import DriveTest, keldo, program

CLOCK = "2024-03-05T14:07:30"


class FsTest(DriveTest):
    """Drive C: is a fresh folder for the files under test; the script and
    its runner live on drive D:, so that they never show in C:'s listings."""

    def setUp(self):
        super().setUp()
        self.scripts = tempfile.mkdtemp(prefix="keldo-d-")
        self.addCleanup(shutil.rmtree, self.scripts, True)
        shutil.copy(program("fs_run"), os.path.join(self.scripts, "RUN.COM"))

    def script(self, text, options=(), status=0):
        """Runs the script; gives back its output lines."""
        with open(os.path.join(self.scripts, "S"), "w") as f:
            f.write(text)
        args = [*self.drive_options(), "--drive", "D=" + self.scripts, "--clock", CLOCK,
                *options, "D:\\RUN.COM", "D:\\S"]
        r = keldo(args)
        self.assertEqual(r.status, status, r.err + r.text)
        return r.text.split("\r\n")[:-1]

    def drive_options(self):
        """How drive C: is given: the test's folder."""
        return ["--drive", "C=" + self.drive]

    def one(self, line, options=()):
        """The answer to a single command."""
        return self.script(line + "\n", options)[0]

    def cases(self, table, options=()):
        """Runs a table of (command, expected answer) in one script."""
        got = self.script("".join(cmd + "\n" for cmd, _ in table), options)
        for (cmd, want), answer in zip(table, got):
            with self.subTest(cmd=cmd):
                self.assertEqual(answer, want)
        self.assertEqual(len(got), len(table), got)

    def mkdir(self, name):
        os.makedirs(self.path(*name.split("/")), exist_ok=True)
