"""REN and RENAME end to end: one file renamed as typed, the overlay of a
new-name pattern on every match, the refusals and their messages, and the
files left afterwards, also in a folder and on another drive, where every
file keeps its own folder."""
import os
import unittest
from shell_session import ShellTest

REFUSED = "file not found or already exists\r\n"
NONE = " no files found\r\n\r\n"
LAYOUT = {"a.txt": "a", "abc.txt": "abc", "b.doc": "b", "Long File Name.txt": "long",
          "sub/one.txt": "1", "sub/two.txt": "2", "sub/x.doc": "x"}


class RenTest(ShellTest):
    def fresh(self, files=LAYOUT):
        self.setUp()
        for name, data in files.items():
            self.write(name, data)

    def after(self, renames, files=LAYOUT):
        """The layout as tree() shows it once each (old, new) rename is done."""
        tree = {name: data.encode() for name, data in files.items()}
        for old, new in renames:
            tree[new] = tree.pop(old)
        tree.update({name.rsplit("/", 1)[0] + "/": None for name in files if "/" in name})
        return tree

    def check(self, cases, files=LAYOUT, options=lambda: ()):
        for line, output, renames in cases:
            with self.subTest(line=line):
                self.fresh(files)
                self.assertEqual(self.outputs([line], options=options()), [output])
                self.assertEqual(self.tree(), self.after(renames, files))

    def test_one_file(self):
        self.check([
            ("ren a.txt z.txt", "", [("a.txt", "z.txt")]),
            ("rename a.txt z.txt", "", [("a.txt", "z.txt")]),
            ("REN A.TXT Z.TXT", "", [("a.txt", "Z.TXT")]),
            ('ren "Long File Name.txt" "Other long name.txt"', "", [("Long File Name.txt", "Other long name.txt")]),
            ("ren LONGFI~1.TXT short.txt", "", [("Long File Name.txt", "short.txt")]),
            ("ren a.txt A.TXT", "", [("a.txt", "A.TXT")]),            # letter case alone
            ("ren sub\\one.txt three.txt", "", [("sub/one.txt", "sub/three.txt")]),   # stays in sub
            ("ren c:\\sub\\one.txt three.txt", "", [("sub/one.txt", "sub/three.txt")]),
            ("ren a.txt sub\\z.txt", REFUSED, []),                    # a new name is never a path
            ("ren a.txt c:z.txt", REFUSED, []),
            ("ren a.txt abc.txt", REFUSED, []),                       # the name is taken
            ("ren missing.txt z.txt", REFUSED, []),
            ("ren a.txt", "parameter(s) missing" + REFUSED, []),
            ("ren", "parameter(s) missing" + REFUSED, []),
            ("ren a.txt b.txt c.txt d", "too many parameters - c.txt d" + REFUSED, []),
            ("ren /x a.txt b.txt", "bad switch - /x a.txt b.txt" + REFUSED, []),
        ])

    def test_overlay(self):
        self.check([
            # "?" keeps the old character, "*" keeps the rest, any other
            # character takes the place of the old one.
            ("ren a*.txt x*.txt", "", [("a.txt", "x.txt"), ("abc.txt", "xbc.txt")]),
            ("ren abc.txt ???.bak", "", [("abc.txt", "abc.bak")]),
            ("ren a.txt b?.txt", "", [("a.txt", "b..txt")]),       # the "?" keeps the dot
            ("ren a*.txt ?z*", "", [("a.txt", "aztxt"), ("abc.txt", "azc.txt")]),
            ("ren a.txt ?????????z", REFUSED, []),                  # the "?" past the end keeps the end
            ("ren b.* *.txt", REFUSED, []),                          # each keeps its name: refused
            ("ren *.doc *.bak", REFUSED, []),
            ("ren L*.txt X*", "", [("Long File Name.txt", "Xong File Name.txt")]),
            ("ren abc.* x", "", [("abc.txt", "xbc.txt")]),
            ("ren q*.txt x*.txt", NONE, []),
            ("ren nothere\\*.txt x*.txt", NONE, []),
        ])

    def test_in_a_folder(self):
        # Each match is renamed where it lies, nothing comes into the
        # current folder.
        renames = [("sub/one.txt", "sub/oae.txt"), ("sub/two.txt", "sub/tao.txt")]
        self.check([
            ("ren sub\\*.txt ?a*.txt", "", renames),
            ("ren c:\\sub\\*.txt ?a*.txt", "", renames),
            ("ren sub\\*.doc *.bak", REFUSED, []),
        ])
        self.fresh()
        self.assertEqual(self.outputs(["cd sub", "ren ..\\a*.txt y*", "ren ..\\b.doc c.doc"]), ["", "", ""])
        self.assertEqual(self.tree(), self.after([("a.txt", "y.txt"), ("abc.txt", "ybc.txt"), ("b.doc", "c.doc")]))
        # DOS's rename service renames a folder too, when it is named alone.
        self.fresh()
        self.assertEqual(self.outputs(['ren sub "Folder two"', "ren Folder* x*"]), ["", NONE])
        self.assertEqual(sorted(n for n in self.tree() if "/" in n),
                         ["Folder two/", "Folder two/one.txt", "Folder two/two.txt", "Folder two/x.doc"])

    def test_other_drive(self):
        d = lambda: ("--drive", "D=" + self.path("sub"))
        self.check([
            ("ren d:one.txt three.txt", "", [("sub/one.txt", "sub/three.txt")]),
            ("ren d:\\t*.txt w*", "", [("sub/two.txt", "sub/wwo.txt")]),
        ], options=d)

    def test_stops_at_the_first_refusal(self):
        # The second match would take the first one's new name: the first
        # keeps its new name, the rest are not tried.
        files = {"a1.txt": "1", "b1.txt": "2", "c2.txt": "3"}
        self.check([("ren *.txt x*.txt", REFUSED, [("a1.txt", "x1.txt")])], files)

    def test_hidden_and_read_only_files(self):
        # Hidden and system files are not matched; a read-only file may be
        # renamed, as DOS allows.
        self.fresh({"h.txt": "h", "s.txt": "s", "r.txt": "r"})
        for name, bits in (("h.txt", b"H"), ("s.txt", b"S"), ("r.txt", b"R")):
            os.setxattr(self.path(name), "user.keldo.attributes", bits)
        self.assertEqual(self.outputs(["ren *.txt z*", "ren h.txt y.txt"]), ["", ""])
        self.assertEqual(sorted(self.tree()), ["s.txt", "y.txt", "z.txt"])
        self.assertEqual(os.getxattr(self.path("z.txt"), "user.keldo.attributes"), b"R")


if __name__ == "__main__":
    unittest.main()
