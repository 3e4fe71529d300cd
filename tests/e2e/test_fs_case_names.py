"""Host names that differ only in letter case, in one folder of a folder
drive: each is an entry of its own for DOS. The first in byte order
(capitals first) keeps its long name; the others go by their numbered
short names alone, so that every DOS name reaches exactly one host file."""
import unittest
from shell_session import ShellTest


class CaseDuplicateTest(ShellTest):
    def test_one_name_one_file(self):
        self.write("a.txt", "lower\r\n")
        self.write("A.TXT", "UPPER\r\n")
        self.write("Notes.Txt", "mixed\r\n")
        outs = self.outputs(["dir /b a*.*", "type a.txt", "type a~1.txt", "copy a.txt d.txt", "type notes.txt",
                             "del a.txt", "dir /b a*.*"])
        # The second has no long name of its own.
        self.assertRegex(outs[0], r"^A        TXT         7 +\S+ +\S+ A\.TXT\r\nA~1      TXT         7 +\S+ +\S+ \r\n")
        self.assertEqual(outs[1], "\r\nA.TXT\r\nUPPER\r\n\r\n")
        self.assertEqual(outs[2], "\r\nA~1.TXT\r\nlower\r\n\r\n")
        self.assertEqual(outs[3], "A.TXT\r\n        1 file(s) copied\r\n")
        self.assertEqual(outs[4], "\r\nNotes.Txt\r\nmixed\r\n\r\n")
        # DEL deletes the one file its name reaches; the other, alone now,
        # has its own long name again.
        self.assertRegex(outs[6], r"^A        TXT         7 +\S+ +\S+ a\.txt\r\n")
        self.assertEqual(self.read("d.txt"), b"UPPER\r\n")
        self.assertEqual(set(self.tree()), {"a.txt", "d.txt", "Notes.Txt"})


if __name__ == "__main__":
    unittest.main()
