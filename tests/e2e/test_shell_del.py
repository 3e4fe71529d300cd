"""DEL and ERASE end to end: the patterns they take, the question before
every file of a directory goes and the keys that answer it, the files
they pass over (hidden, system) and the ones DOS refuses (read-only), with
long names and another drive, and the files left afterwards."""
import os
import unittest
from shell_session import ShellTest, BANNER

QUESTION = "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n"
NONE = " no files found\r\n\r\n"
LAYOUT = {"a.txt": "a", "ab.txt": "ab", "b.doc": "b", "Long name file.txt": "long",
          "sub/c.txt": "c", "sub/d.txt": "d"}


class DelTest(ShellTest):
    def fresh(self, files=LAYOUT, attributes=""):
        """A new drive holding the files; attributes: "NAME=BITS ..."."""
        self.setUp()
        for name, data in files.items():
            self.write(name, data)
        for item in attributes.split():
            name, bits = item.split("=")
            os.setxattr(self.path(name), "user.keldo.attributes", bits.encode())

    def left(self, gone=(), files=LAYOUT):
        """The layout as tree() shows it, without the files named in gone."""
        tree = {name: data.encode() for name, data in files.items() if name not in gone}
        tree.update({name.rsplit("/", 1)[0] + "/": None for name in files if "/" in name})
        return tree

    def typed(self, keys, options=()):
        """The transcript after the banner of typing keys (lines and answers)."""
        r = self.run_dos("C:\\SHELL.COM", keys=keys, options=options)
        self.assertEqual(r.status, 3, r.err)
        self.assertTrue(r.text.startswith(BANNER), r.text)
        return r.text[len(BANNER):]

    def test_patterns(self):
        cases = [
            # (line, output, files deleted)
            ("del a.txt", "", ["a.txt"]),
            ("del a*.*", "", ["a.txt", "ab.txt"]),
            ("del *.txt", "", ["a.txt", "ab.txt", "Long name file.txt"]),
            ("DEL ?B.TXT", "", ["ab.txt"]),
            ('del "Long name file.txt"', "", ["Long name file.txt"]),
            ("del Long name file.txt", "", ["Long name file.txt"]),   # the words are joined
            ("del LONGNA~1.TXT", "", ["Long name file.txt"]),
            ("del sub\\c.txt", "", ["sub/c.txt"]),
            ("del c:\\sub\\*.txt", "", ["sub/c.txt", "sub/d.txt"]),
            ("erase b.doc", "", ["b.doc"]),
            ("del none.txt", NONE, []),
            ("del x*.*", NONE, []),
            ("del sub", NONE, []),              # a folder is no file
            ("del sub\\", NONE, []),            # nor is its name with a backslash
            ("del c:", NONE, []),
            ("del .", NONE, []),                # the root has no "." entry to find
            ("del nothere\\*.*", NONE, []),
            ("del", "parameter(s) missingfile name missing\r\n", []),
            ("del a.txt \\b.doc", "too many parameters - \\b.docfile name missing\r\n", []),
            ("del /p a.txt", "bad switch - /p a.txtfile name missing\r\n", []),
        ]
        for line, output, gone in cases:
            with self.subTest(line=line):
                self.fresh()
                self.assertEqual(self.outputs([line]), [output])
                self.assertEqual(self.tree(), self.left(gone))

    def test_question_and_its_keys(self):
        root = ["a.txt", "ab.txt", "b.doc", "Long name file.txt"]
        cases = [
            # (line, keys typed after it, questions asked, files deleted)
            ("del *.*", "y", 1, root),
            ("del *.*", "Y", 1, root),
            ("del *.*", "n", 1, []),
            ("del *.*", "N", 1, []),
            ("del *.*", "x\ry", 3, root),       # any other key asks again
            ("del *", "y", 1, root),
            ("del ????????.???", "y", 1, root),   # every short name
            ("del sub\\*.*", "y", 1, ["sub/c.txt", "sub/d.txt"]),
            ("del c:\\sub\\*", "n", 1, []),
            ("del *.txt", "", 0, ["a.txt", "ab.txt", "Long name file.txt"]),
        ]
        for line, keys, asked, gone in cases:
            with self.subTest(line=line, keys=keys):
                self.fresh()
                text = self.typed(line + "\r" + keys + "echo done\r")
                self.assertEqual(text, "C>" + line + "\r\n" + QUESTION * asked + "\r\nC>echo done\r\ndone\r\n\r\nC>")
                self.assertEqual(self.tree(), self.left(gone))

    def test_ctrl_c_at_the_question(self):
        self.fresh()
        text = self.typed("del *.*\r\x03echo done\r")
        self.assertEqual(text, "C>del *.*\r\n" + QUESTION[:-2] + "^C\r\nC>echo done\r\ndone\r\n\r\nC>")
        self.assertEqual(self.tree(), self.left())

    def test_no_question_for_an_empty_directory(self):
        # The question comes only after the probe found something.
        self.fresh()
        os.mkdir(self.path("empty"))
        self.assertEqual(self.outputs(["del empty\\*.*"]), [NONE])

    def test_answers_from_redirected_input(self):
        # The answers are read from the file; its end stops DEL as N would,
        # instead of asking for ever.
        self.fresh(dict(LAYOUT, **{"sub/yes.key": "qy", "sub/none.key": ""}))
        outs = self.outputs(["del sub\\*.* < sub\\none.key", "del sub\\*.* < nul", "del *.* < sub\\yes.key"])
        self.assertEqual(outs, [QUESTION, QUESTION, QUESTION * 2])
        tree = self.left(["a.txt", "ab.txt", "b.doc", "Long name file.txt"])
        tree.update({"sub/yes.key": b"qy", "sub/none.key": b""})
        self.assertEqual(self.tree(), tree)

    def test_hidden_system_and_read_only_files(self):
        # Hidden and system files are not found; a read-only one is found,
        # DOS refuses to delete it, and the refusal is reported once the
        # other matches are gone.
        files = {"h.txt": "h", "s.txt": "s", "r.txt": "r", "plain.txt": "p", "r2.txt": "r2"}
        attrs = "h.txt=H s.txt=S r.txt=R r2.txt=RA"
        cases = [
            # (line, keys after it, output, files deleted)
            ("del *.txt", "", "access denied\r\n", ["plain.txt"]),
            ("del r.txt", "", "access denied\r\n", []),
            ("del h.txt", "", NONE, []),
            ("del s.txt", "", NONE, []),
            ("del *.*", "y", QUESTION + "access denied\r\n", ["plain.txt"]),
        ]
        for line, keys, output, gone in cases:
            with self.subTest(line=line):
                self.fresh(files, attrs)
                self.assertEqual(self.typed(line + "\r" + keys), "C>" + line + "\r\n" + output + "\r\nC>")
                self.assertEqual(self.tree(), self.left(gone, files))

    def test_other_drive_and_long_folder(self):
        self.fresh()
        d = os.path.join(self.drive, "sub")
        self.write("Long Folder/one.txt", "1")
        self.write("Long Folder/two.doc", "2")
        outs = self.outputs(["del d:*.txt", "cd Long Folder", "del *.txt", "del d:\\nothing"],
                            options=("--drive", "D=" + d))
        self.assertEqual(outs, ["", "", "", NONE])
        tree = self.left(["sub/c.txt", "sub/d.txt"])
        tree.update({"Long Folder/": None, "Long Folder/two.doc": b"2"})
        self.assertEqual(self.tree(), tree)

    def test_unix_name(self):
        self.fresh()
        outs = self.outputs(["rm a.txt", "rm", "set KELDO=", "rm b.doc"], options=("--env", "KELDO=unix"))
        self.assertEqual(outs[:3], ["", "parameter(s) missingfile name missing\r\n", ""])
        self.assertTrue(outs[3].startswith("bad command"), outs[3])
        self.assertEqual(self.tree(), self.left(["a.txt"]))


if __name__ == "__main__":
    unittest.main()
