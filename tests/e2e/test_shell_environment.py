"""The environment from the command line: SET, PATH and PROMPT, the order of
entries, and a block that runs out of room."""
import unittest
from shell_session import ShellTest, BANNER

COMSPEC = "COMSPEC=C:\\SHELL.COM\r\n"


class SetTest(ShellTest):
    def check(self, steps, **kw):
        outs = self.outputs([line for line, _ in steps], **kw)
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)

    def test_set_forms(self):
        self.check([
            ("set", COMSPEC),
            ("set lib=c:\\lib", ""),
            ("set", COMSPEC + "LIB=c:\\lib\r\n"),
            ("set x=AbC dEf", ""),               # the value keeps its case and blanks
            ("set LIB=d:\\lib", ""),             # setting again moves it to the end
            ("set", COMSPEC + "X=AbC dEf\r\nLIB=d:\\lib\r\n"),
            ("set Lib=", ""),                    # nothing after "=": removed
            ("set", COMSPEC + "X=AbC dEf\r\n"),
            ("set lib", "syntax error\r\n"),
            ("set nothing=", ""),                # removing what is not there
            ("set A = 1", ""),                   # the name is "A " and the value " 1"
            ("set", COMSPEC + "X=AbC dEf\r\nA = 1\r\n"),
            ("set a=2", ""),                     # "A" is not "A "
            ("set", COMSPEC + "X=AbC dEf\r\nA = 1\r\nA=2\r\n"),
            ("set comspec=x", ""),
            ("set", "X=AbC dEf\r\nA = 1\r\nA=2\r\nCOMSPEC=x\r\n"),
        ])

    def test_inherited_entries(self):
        # Names are found whatever their case; entries beginning with ";"
        # are not listed.
        env = ("--env", "Path=c:\\old", "--env", ";hidden=1", "--env", "B=2")
        self.check([
            ("set", "Path=c:\\old\r\nB=2\r\n"),
            ("path", "Path=c:\\old\r\n"),
        ], options=env)

    def test_setenv_in_unix_alias_mode(self):
        self.check([
            ("setenv x=1", ""),
            ("SETENV", "KELDO=unix\r\nX=1\r\n"),
            ("setenv x", "syntax error\r\n"),
        ], options=("--env", "KELDO=unix"))

    def test_listing_follows_redirection(self):
        self.shell(["set x=1", "set > env.txt"])
        self.assertEqual(self.read("env.txt").decode("latin-1"), COMSPEC + "X=1\r\n")


class PathTest(ShellTest):
    def test_path_forms(self):
        steps = [
            ("path", "no path"),                 # no line end of its own
            ("path c:\\dos", ""),
            ("path", "PATH=c:\\dos\r\n"),
            ("path=c:\\bin;C:\\Tools", ""),
            ("path", "PATH=c:\\bin;C:\\Tools\r\n"),
            ("path = c:\\x", ""),
            ("path", "PATH=c:\\x\r\n"),
            ("path ;", ""),
            ("path", "PATH=;\r\n"),
            ("path=", ""),
            ("path", "PATH=\r\n"),
            ("set", COMSPEC + "PATH=\r\n"),
        ]
        outs = self.outputs([line for line, _ in steps])
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)

    def test_path_moves_to_the_end(self):
        outs = self.outputs(["path a", "set b=1", "path c", "set"])
        self.assertEqual(outs[3], COMSPEC + "B=1\r\nPATH=c\r\n")


class PromptCommandTest(ShellTest):
    def test_prompt_forms(self):
        r = self.shell(["prompt $p$g", "set", "prompt", "set", "prompt=$n$g", "set prompt=", "set"])
        self.assertEqual(r.text, BANNER + "C>" +
                         "prompt $p$g\r\n\r\nC:\\>" +
                         "set\r\n" + COMSPEC + "PROMPT=$p$g\r\n\r\nC:\\>" +
                         "prompt\r\n\r\nC>" +
                         "set\r\n" + COMSPEC + "PROMPT=$n$g\r\n\r\nC>" +
                         "prompt=$n$g\r\n\r\n=C>" +           # the "=" is part of the definition
                         "set prompt=\r\n\r\n=C>" +           # removing PROMPT keeps the prompt
                         "set\r\n" + COMSPEC + "\r\n=C>")


class EnvironmentSpaceTest(ShellTest):
    # /E:160 gives a new block of 160 bytes: COMSPEC=C:\SHELL.COM takes 21 of
    # them; an entry of n characters fits while its NUL and the end mark do too.
    tail = ("/E:160",)

    def check(self, steps):
        outs = self.outputs([line for line, _ in steps], tail=self.tail)
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)

    def test_set_fills_the_block_exactly(self):
        a = "A=" + "x" * 60               # 63 bytes: 84 used, 76 left
        b = "B=" + "y" * 72               # 74 characters, NUL and end mark: 76
        full = "out of environment space\r\n"
        self.check([
            ("set " + a, ""),
            ("set " + b + "y", full),
            ("set", COMSPEC + a + "\r\n"),   # nothing was added
            ("set " + b, ""),
            ("set", COMSPEC + a + "\r\n" + b + "\r\n"),
            ("set c=1", full),
            ("set a=", ""),
            ("set c=1", ""),
            ("set", COMSPEC + b + "\r\nC=1\r\n"),
        ])

    def test_path_fails_at_the_value_or_at_the_name(self):
        f = "F=" + "x" * 61               # 64 bytes each: 149 used, 11 left
        g = "G=" + "y" * 61
        f2 = "F=" + "z" * 68              # 71 bytes
        full = "out of environment space\r\n"
        self.check([
            ("set " + f, ""),
            ("set " + g, ""),
            ("path abcde", full),            # PATH= fits, the value does not
            ("set", COMSPEC + f + "\r\n" + g + "\r\nPATH=\r\n"),
            ("path abcd", ""),               # exactly fills the block
            ("path", "PATH=abcd\r\n"),
            ("set path=", ""),
            ("set f=", ""),
            ("set " + f2, ""),               # 4 bytes left: not even PATH=
            ("path x", full),
            ("set", COMSPEC + g + "\r\n" + f2 + "\r\n"),
        ])


if __name__ == "__main__":
    unittest.main()
