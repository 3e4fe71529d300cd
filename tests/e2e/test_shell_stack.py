"""The guard words at the bottom of the shell's two stacks: a program that
overwrites one (as an overflow would) gets the shell to say so, and the
shell goes on working with its guards whole again."""
import unittest
from shell_session import ShellTest, shell_symbol

OVERFLOW = "stack overflow"


class StackGuardTest(ShellTest):
    programs = ("shell", "sh_poke")

    def test_overflow_is_reported_and_the_shell_goes_on(self):
        main = "sh_poke " + shell_symbol("__stack_bottom")
        backdoor = "sh_poke " + shell_symbol("backdoor_stack")
        cases = [
            # Found at the top of the next pass of the main loop.
            (main, "\r\n" + OVERFLOW),
            (backdoor, "\r\n" + OVERFLOW),
            # The back door finds its own at the end of the line it ran, and
            # says so once.
            (backdoor + " echo hi", "hi\r\n\r\n" + OVERFLOW + "\r\n"),
            # Each guard is whole again: a second overflow is found too.
            (main, "\r\n" + OVERFLOW),
            ("echo after", "after\r\n"),
        ]
        outs = self.outputs([line for line, _ in cases])
        for (line, want), out in zip(cases, outs):
            self.assertEqual(out, want, line)

    def test_overflow_ends_every_batch_level(self):
        # As after a Ctrl-C: neither file's next line runs.
        self.write("outer.bat", "@echo off\r\ncall inner.bat\r\necho outer goes on\r\n")
        self.write("inner.bat", "sh_poke " + shell_symbol("__stack_bottom") + "\r\necho inner goes on\r\n")
        outs = self.outputs(["outer", "echo after"])
        self.assertEqual(outs, ["\r\n" + OVERFLOW, "after\r\n"])


if __name__ == "__main__":
    unittest.main()
