"""CD, MD, RD, TRUENAME and VOL end to end: long names, "..", other drives,
missing and non-empty folders, the folders left afterwards, and the volume
line of labelled and unlabelled drives."""
import os
import unittest
from shell_session import ShellTest, BANNER

INVALID_DIR = "invalid directory\r\n"
INVALID_DRIVE = "invalid drive\r\n"


class DirectoryTest(ShellTest):
    def setUp(self):
        super().setUp()
        self.write("Long Folder/Deeper Still/x.txt", "x")
        self.write("My Documents/Letters/a.txt", "a")
        self.write("file.txt", "f")
        self.d = self.path("My Documents")

    def session_of(self, lines, options=()):
        """The transcript after the banner; the prompt ($p$g) shows where the shell is."""
        r = self.shell(["prompt $p$g"] + lines, options=("--drive", "D=" + self.d) + options)
        self.assertTrue(r.text.startswith(BANNER + "C>prompt $p$g\r\n\r\n"), r.text)
        return r.text[len(BANNER + "C>prompt $p$g\r\n\r\n"):]

    def test_cd(self):
        steps = [
            # (line, output, where the shell is afterwards)
            ("cd", "c:\\", "C:\\"),
            ("cd Long Folder", "", "C:\\Long Folder"),                # the words are joined
            ("cd", "c:\\long folder", "C:\\Long Folder"),             # all in lower case
            ('CD "Deeper Still"', "", "C:\\Long Folder\\Deeper Still"),
            ("cd", "c:\\long folder\\deeper still", "C:\\Long Folder\\Deeper Still"),
            ("cd..", "", "C:\\Long Folder"),
            ("cd \\LONGFO~1\\DEEPER~1", "", "C:\\Long Folder\\Deeper Still"),
            ("chdir ..\\..", "", "C:\\"),
            ("cd nothere", INVALID_DIR, "C:\\"),
            ("cd file.txt", INVALID_DIR, "C:\\"),
            ("cd ..", INVALID_DIR, "C:\\"),                           # nothing above the root
            ("cd d:\\letters", "", "D:\\Letters"),                    # the drive becomes current
            ("cd", "d:\\letters", "D:\\Letters"),
            ("cd c:", "", "C:\\"),                                    # a drive alone changes the drive
            ("cd d:..", "", "D:\\"),
            ("cd q:\\", INVALID_DRIVE, "D:\\"),                       # no drive Q: stays on D:
            ("cd 1:", INVALID_DRIVE, "D:\\"),
            ("cd c:\\nothere", INVALID_DIR, "C:\\"),                  # the drive changes all the same
            ("cd My Documents \\x", "too many parameters - \\x", "C:\\"),
            ("cd /x", "bad switch - /x", "C:\\"),
        ]
        text = self.session_of([line for line, _, _ in steps])
        expected = "".join("%s\r\n%s\r\n%s>" % (line, out, where) for line, out, where in steps)
        self.assertEqual(text, "C:\\>" + expected)

    def test_md_and_rd(self):
        steps = [
            ("md new", ""),
            ("md new", "subdirectory already exists\r\n"),
            ("md file.txt", "subdirectory already exists\r\n"),       # any entry of that name
            ("mkdir New Long Folder", ""),
            ('md "Long Folder\\Deeper Still\\Deepest"', ""),
            ("md nothere\\x", INVALID_DIR),
            ("md d:\\Letters\\Old", ""),
            ("md q:\\x", INVALID_DRIVE),                            # not passed over in silence
            ("md", "parameter(s) missing"),
            ("md a \\b", "too many parameters - \\b"),
            ("rd new", ""),
            ("rd new", INVALID_DIR),
            ("rmdir d:\\Letters\\Old", ""),
            ("rd Long Folder", "access denied\r\n"),                  # not empty
            ("rd file.txt", INVALID_DIR),
            ("rd q:\\x", INVALID_DRIVE),
            ("rd", "parameter(s) missing"),
            ("cd LONGFO~1\\DEEPER~1\\DEEPEST", ""),
            ("rd c:\\Long Folder\\Deeper Still\\Deepest", "cannot remove current directory\r\n"),
            ("rd .", "cannot remove current directory\r\n"),
            ("cd \\", ""),
            ("rd c:\\Long Folder\\Deeper Still\\Deepest", ""),
        ]
        outs = self.outputs([line for line, _ in steps], options=("--drive", "D=" + self.d))
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)
        self.assertEqual(sorted(n for n, data in self.tree().items() if data is None),
                         ["Long Folder/", "Long Folder/Deeper Still/", "My Documents/", "My Documents/Letters/",
                          "New Long Folder/"])

    def test_truename(self):
        steps = [
            ("truename", "C:\\"),
            ("truename a.txt", "C:\\A.TXT"),
            ("truename Long Folder", "C:\\LONG FOLDER"),               # relative: as typed
            ("truename \\Long Folder", "C:\\LONGFO~1"),                # from the root: short names
            ("truename \\Long Folder\\Deeper Still\\new.txt", "C:\\LONGFO~1\\DEEPER~1\\NEW.TXT"),
            ("cd Long Folder", ""),
            ("truename", "C:\\LONGFO~1"),
            ("truename x.txt", "C:\\LONGFO~1\\X.TXT"),
            ("truename ..\\file.txt", "C:\\FILE.TXT"),
            ("truename d:letters\\a.txt", "D:\\LETTERS\\A.TXT"),
            ("truename q:x", ""),                                        # DOS refuses: nothing shown
            ("truename a b", "C:\\LONGFO~1\\A B"),
            ("truename a \\b", "too many parameters - \\b"),
        ]
        outs = self.outputs([line for line, _ in steps], options=("--drive", "D=" + self.d))
        for (line, expected), got in zip(steps, outs):
            self.assertEqual(got, expected, line)

    def test_vol(self):
        labels = ("--label", "C=KELDO DISK", "--drive", "D=" + self.d)
        steps = [
            ("vol", " Volume in drive C is KELDO DISK\r\n"),
            ("vol c:", " Volume in drive C is KELDO DISK\r\n"),
            ("vol c:\\anything at all", " Volume in drive C is KELDO DISK\r\n"),
            ("vol d:", " Volume in drive D has no label\r\n"),
            ("vol D:", " Volume in drive D has no label\r\n"),
            ("vol q:", INVALID_DRIVE),
            ("vol 1:", INVALID_DRIVE),
            ("vol ab", INVALID_DRIVE),
            ("vol c", INVALID_DRIVE),
            ("vol c: d:", "too many parameters - d:"),
            ("d:", ""),
            ("vol", " Volume in drive D has no label\r\n"),
        ]
        r = self.shell([line for line, _ in steps], options=labels)
        prompts = ["C>"] * 10 + ["D>"] * 2
        self.assertEqual(r.text, BANNER + "C>" + "".join(
            "%s\r\n%s\r\n%s" % (line, out, p) for (line, out), p in zip(steps, prompts)))


if __name__ == "__main__":
    unittest.main()
