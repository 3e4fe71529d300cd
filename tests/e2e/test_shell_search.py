"""The shell's file search helpers, run by sh_search on typed lines: full
paths of matches, probes, the directory test, path parts and volume labels."""
import os
import unittest
from keldo import DriveTest


class SearchTest(DriveTest):
    programs = ("sh_search",)

    def setUp(self):
        super().setUp()
        self.write("WORK/LETTER.TXT", "a")
        self.write("WORK/A very long name.txt", "b")
        self.write("WORK/SUB/ONE.TXT", "c")
        self.write("WORK/SUB/two.txt", "d")
        os.makedirs(self.path("WORK", "EMPTY"))

    def run_ops(self, cases, options=()):
        opts = ("--cwd", "C:\\WORK", "--label", "C=MYDISK", "--drive", "A=" + self.path("WORK", "EMPTY"))
        self.run_typed_lines("C:\\SH_SEARCH.COM", cases, opts + tuple(options))

    def test_searches_with_full_paths(self):
        self.run_ops([
            ("f *.txt", "C:\\WORK\\A very long name.txt\r\nC:\\WORK\\LETTER.TXT\r\nend, handle 65535 \r\n"),
            ("f SUB\\*.TXT", "C:\\WORK\\SUB\\ONE.TXT\r\nC:\\WORK\\SUB\\two.txt\r\nend, handle 65535 \r\n"),
            ("f c:\\work\\sub\\o*", "C:\\WORK\\SUB\\ONE.TXT\r\nend, handle 65535 \r\n"),
            ("f nothing*", "error 2 handle 65535 \r\n"),
            ("f q:\\*.*", "error 15 handle 65535 \r\n"),
        ])

    def test_probes_and_directories(self):
        self.run_ops([
            ("p letter.txt", "found LETTER.TXT\r\n"),
            ("p *.txt", "found A very long name.txt\r\n"),
            ("p sub", "error2 \r\n"),                  # a directory is no ordinary file
            ("p nul", "found NUL\r\n"),                # no long name: the short one
            ("d SUB", "long1 short1 \r\n"),
            ("d c:\\work", "long1 short1 \r\n"),
            ("d LETTER.TXT", "long0 short0 \r\n"),
            ("d .", "long0 short0 \r\n"),
            ("d ..", "long0 short0 \r\n"),
            ("d nothing", "long0 short0 \r\n"),
        ])

    def test_path_parts(self):
        self.run_ops([
            ("s a:", "drive0 wild0 result0 len2 dir2 ext_len0 name@2 ext@-1 \r\n"),
            ("s x.txt", "drive-1 wild0 result0 len5 dir0 ext_len3 name@0 ext@2 base1 \r\n"),
            ("s *.*", "drive-1 wild1 result1 len3 dir0 ext_len1 name@0 ext@2 base1 \r\n"),
            ("s c:\\dir?\\x", "drive2 wild0 result0 len9 dir8 ext_len0 name@8 ext@-1 \r\n"),
            ("s c:\\dir\\x?", "drive2 wild1 result1 len9 dir7 ext_len0 name@7 ext@-1 \r\n"),
            ("s a.b.c", "drive-1 wild0 result0 len5 dir0 ext_len3 name@0 ext@2 base1 \r\n"),
            ("s c:\\d.e\\f", "drive2 wild0 result0 len8 dir7 ext_len0 name@7 ext@-1 \r\n"),
            ("s B:x\\y", "drive1 wild0 result0 len5 dir4 ext_len0 name@4 ext@-1 \r\n"),
            ("s Bx:y", "drive-1 wild0 result0 len4 dir3 ext_len0 name@3 ext@-1 \r\n"),
        ])

    def test_volume_labels(self):
        self.run_ops([
            ("v c", "label [MYDISK]\r\n"),
            ("v C", "label [MYDISK]\r\n"),
            ("v 0", "label [MYDISK]\r\n"),     # the current drive
            ("v 3", "label [MYDISK]\r\n"),     # drive number 3 is C
            ("v a", "no label\r\n"),
            ("v q", "invalid drive\r\n"),
        ])


if __name__ == "__main__":
    unittest.main()
