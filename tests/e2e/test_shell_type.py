"""TYPE end to end: each file under a blank line and its name, patterns and
several arguments, the stop at a pattern that matches nothing, paging with
/P, binary data over several blocks passed through byte for byte, and the
files it passes over."""
import os
import unittest
from shell_session import ShellTest, BANNER

PAUSE = "Press any key to continue . . . "


def shown(name, data):
    return "\r\n" + name + "\r\n" + data + "\r\n"


class TypeTest(ShellTest):
    def setUp(self):
        super().setUp()
        self.write("a.txt", "first\r\n")
        self.write("b.txt", "second")
        self.write("Long name.text", "long\r\nname\r\n")
        self.write("sub/c.txt", "in sub\r\n")
        self.write("empty.txt", "")

    def test_forms(self):
        cases = [
            ("type a.txt", shown("a.txt", "first\r\n")),
            ("type a.txt b.txt", shown("a.txt", "first\r\n") + shown("b.txt", "second")),
            ("type ?.txt", shown("a.txt", "first\r\n") + shown("b.txt", "second")),
            ("type b.txt a.txt b.txt", shown("b.txt", "second") + shown("a.txt", "first\r\n") + shown("b.txt", "second")),
            ("type Long name.text", "cannot find - Long"),     # many arguments: the words stay apart
            ('type "Long name.text"', shown("Long name.text", "long\r\nname\r\n")),
            ("type LONGNA~1.TEX", shown("Long name.text", "long\r\nname\r\n")),
            ("type sub\\c.txt", shown("c.txt", "in sub\r\n")),
            ("type c:\\sub\\*.*", shown("c.txt", "in sub\r\n")),
            ("type empty.txt", shown("empty.txt", "")),
            ("type nofile.txt a.txt", "cannot find - nofile.txt"),
            ("type a.txt nofile.txt b.txt", shown("a.txt", "first\r\n") + "cannot find - nofile.txt"),
            ("type sub", "cannot find - sub"),                  # a folder is no file
            ("type", "parameter(s) missing"),
            ("type /x a.txt", "bad switch - /x a.txt"),
        ]
        outs = self.outputs([line for line, _ in cases])
        for (line, expected), got in zip(cases, outs):
            self.assertEqual(got, expected, line)

    def test_unix_name(self):
        outs = self.outputs(["cat b.txt"], options=("--env", "KELDO=UNIX"))
        self.assertEqual(outs, [shown("b.txt", "second")])

    def test_hidden_and_system_files(self):
        self.write("h.txt", "hidden")
        self.write("s.txt", "system")
        os.setxattr(self.path("h.txt"), "user.keldo.attributes", b"H")
        os.setxattr(self.path("s.txt"), "user.keldo.attributes", b"SR")
        self.write("r.txt", "read only")
        os.setxattr(self.path("r.txt"), "user.keldo.attributes", b"R")
        outs = self.outputs(["type ?.txt", "type h.txt"])
        self.assertEqual(outs, [shown("a.txt", "first\r\n") + shown("b.txt", "second") + shown("r.txt", "read only"),
                                "cannot find - h.txt"])

    def test_binary_data_over_several_blocks(self):
        # Every byte value, Ctrl-Z, NUL and lone CR and LF included, over
        # more than two 8192-byte blocks; none is changed or dropped.
        data = bytes(range(256)) * 70 + b"\x1a\x00\r\r\n\n\x1a"
        with open(self.path("bin.dat"), "wb") as f:
            f.write(data)
        self.outputs(["type bin.dat a.txt > out.dat", "type bin.dat >> out.dat"])
        heading = b"\r\nbin.dat\r\n"
        self.assertEqual(self.read("out.dat"), heading + data + b"\r\n" + b"\r\na.txt\r\nfirst\r\n\r\n" +
                         heading + data + b"\r\n")

    def test_other_drive(self):
        self.write("sub/Long one.txt", "2")
        outs = self.outputs(["type d:c.txt", "type d:\\*.txt"], options=("--drive", "D=" + self.path("sub")))
        self.assertEqual(outs, [shown("c.txt", "in sub\r\n"), shown("c.txt", "in sub\r\n") + shown("Long one.txt", "2")])

    def test_paging(self):
        # /P pauses every screenful; without it a later TYPE runs on.
        self.write("many.txt", "".join("line %02d\r\n" % i for i in range(1, 31)))
        r = self.run_dos("C:\\SHELL.COM", keys="type many.txt /p\rxtype many.txt\r")
        self.assertEqual(r.status, 3, r.err)
        lines = ["line %02d\r\n" % i for i in range(1, 31)]
        head = "\r\nmany.txt\r\n"                       # two lines of the first page
        self.assertEqual(r.text, BANNER + "C>type many.txt /p\r\n" + head + "".join(lines[:22]) + PAUSE + "x\r\n" +
                         "".join(lines[22:]) + "\r\n\r\nC>type many.txt\r\n" + head + "".join(lines) + "\r\n\r\nC>")


class TypeMemoryTest(ShellTest):
    programs = ("shell", "sh_backdoor", "sh_hog")

    def test_ctrl_c_gives_the_block_back(self):
        # A Ctrl-C at the pause abandons TYPE with its 8 KB block held; the
        # main loop gives it back.
        self.write("many.txt", "".join("line %02d\r\n" % i for i in range(1, 31)))
        self.assertEqual(self.memory_blocks(self.memory_at_exit("type many.txt /p\r\x03echo\r")),
                         self.memory_blocks(self.memory_at_exit("echo\r")))

    def test_data_through_the_stack(self):
        # With no DOS memory to take (the back door of a program that holds
        # it all, then the prompt after a resident program took it), the
        # data goes through a smaller block on the stack, unchanged.
        data = bytes(range(256)) * 9 + b"\x1a\x00\r\r\n\n"
        self.write("bin.dat", data)
        self.outputs(['sh_backdoor -k "type bin.dat > back.dat"', "sh_hog", "type bin.dat > out.dat"])
        shown_data = b"\r\nbin.dat\r\n" + data + b"\r\n"
        self.assertEqual(self.read("back.dat"), shown_data)
        self.assertEqual(self.read("out.dat"), shown_data)


if __name__ == "__main__":
    unittest.main()
