"""Host-folder drives: no DOS path reaches outside the drive's folder, and
every host file has a long and a short name that paths may mix."""
import os
import shutil
import tempfile
import unittest
from fs_script import FsTest

OPEN = "open {} 0 0 1"          # read, open an existing file
CREATE = "open {} 2 0 12"       # read and write, create or truncate
CREATE_NEW = "open {} 2 0 10"   # create, fail when it exists


class ConfinementTest(FsTest):
    """Hostile paths: "..", links that lead out, host paths, bad drives."""

    def setUp(self):
        super().setUp()
        self.outside = tempfile.mkdtemp(prefix="keldo-outside-")
        self.addCleanup(shutil.rmtree, self.outside, True)
        with open(os.path.join(self.outside, "SECRET.TXT"), "w") as f:
            f.write("secret")
        self.write("Sub/IN.TXT", "inside")
        os.symlink(self.outside, self.path("out"))
        os.symlink(os.path.join(self.outside, "SECRET.TXT"), self.path("link.txt"))
        os.symlink(os.path.join(self.outside, "MADE.TXT"), self.path("dangling"))
        os.symlink("loop", self.path("loop"))
        os.symlink("Sub", self.path("inner"))
        os.symlink(self.path("Sub", "IN.TXT"), self.path("ilink.txt"))
        os.mkfifo(self.path("pipe"))

    def assertOutsideUntouched(self):
        self.assertEqual(sorted(os.listdir(self.outside)), ["SECRET.TXT"])
        with open(os.path.join(self.outside, "SECRET.TXT")) as f:
            self.assertEqual(f.read(), "secret")

    def test_paths_that_lead_out_are_refused(self):
        host = self.outside.replace("/", "\\") + "\\SECRET.TXT"
        self.cases([
            (OPEN.format("C:\\..\\SECRET.TXT"), "err 0003"),
            (OPEN.format("..\\SECRET.TXT"), "err 0003"),
            (OPEN.format("C:\\Sub\\..\\..\\SECRET.TXT"), "err 0003"),
            (OPEN.format("C:\\...\\SECRET.TXT"), "err 0003"),
            (OPEN.format("C:/../SECRET.TXT"), "err 0003"),
            (OPEN.format("/etc/passwd"), "err 0003"),
            (OPEN.format(host), "err 0003"),
            (OPEN.format("C:" + host), "err 0003"),
            (OPEN.format("\\\\server\\share\\SECRET.TXT"), "err 0003"),
            (OPEN.format("Q:\\SECRET.TXT"), "err 000F"),
            (OPEN.format("1:\\SECRET.TXT"), "err 0003"),
            (OPEN.format("C:\\out\\SECRET.TXT"), "err 0003"),
            (OPEN.format("C:\\link.txt"), "err 0002"),
            (OPEN.format("C:\\dangling"), "err 0002"),
            (OPEN.format("C:\\loop"), "err 0002"),
            (OPEN.format("C:\\pipe"), "err 0002"),
            ("full 0 C:\\..\\x", "err 0003"),
            ("full 2 C:\\out", "err 0002"),
            ("cd C:\\out", "err 0003"),
            ("cd ..", "err 0003"),
            ("attr C:\\link.txt", "err 0002"),
            ("find C:\\out\\*.* 10 0", "err 0003"),
            ("find4e C:\\out\\*.* 10", "err 0003"),
            ("ren C:\\link.txt C:\\x.txt", "err 0002"),
        ])
        self.assertOutsideUntouched()

    def test_nothing_is_written_outside(self):
        self.cases([
            (CREATE.format("C:\\link.txt"), "err 0005"),
            (CREATE_NEW.format("C:\\dangling"), "err 0005"),
            (CREATE.format("C:\\out\\NEW.TXT"), "err 0003"),
            (CREATE.format("C:\\pipe"), "err 0005"),
            ("md C:\\out", "err 0005"),
            ("md C:\\out\\x", "err 0003"),
            ("rd C:\\out", "err 0003"),
            ("del C:\\link.txt", "err 0002"),
            ("setattr C:\\link.txt 1", "err 0002"),
            (CREATE.format("C:\\A.TXT"), "ok 0005 0002"),
            ("close 5", "ok"),
            ("ren C:\\A.TXT C:\\link.txt", "err 0005"),
            ("ren C:\\A.TXT C:\\out\\A.TXT", "err 0003"),
            ("ren C:\\A.TXT ..\\A.TXT", "err 0003"),
            # The old services' LINK.TXT is another host name: a new file inside.
            ("creat C:\\link.txt 0", "ok 0005"),
            ("close 5", "ok"),
            ("delw C:\\*.* 0 0", "ok"),
        ])
        self.assertOutsideUntouched()
        self.assertEqual(sorted(os.listdir(self.drive)), ["Sub", "dangling", "inner", "link.txt", "loop", "out", "pipe"])
        self.assertTrue(os.path.islink(self.path("link.txt")))

    def test_links_inside_the_folder_work(self):
        self.cases([
            (OPEN.format("C:\\inner\\IN.TXT"), "ok 0005 0001"),
            ("read 5 10", 'ok 0006 "inside"'),
            ("close 5", "ok"),
            ("del C:\\ilink.txt", "ok"),
            ("rd C:\\inner", "err 0005"),
        ])
        # Deleting the link leaves the file it led to.
        self.assertFalse(os.path.lexists(self.path("ilink.txt")))
        self.assertEqual(self.read("Sub/IN.TXT"), b"inside")

    def test_listing_shows_only_what_dos_can_reach(self):
        lines = self.script("find C:\\*.* 16 0\n")
        names = [line.split('"')[3] for line in lines[:-1]]
        self.assertEqual(names, ["ilink.txt", "inner", "Sub"])


class MovedLinksTest(FsTest):
    """Links keep their text while DOS renames what lies around them: a link
    that led inside may come to lead out, and then nothing may use it."""

    def setUp(self):
        super().setUp()
        # The drive is a folder inside the test's folder; "z" beside it is outside.
        base = self.drive
        self.drive = os.path.join(base, "drive")
        self.outside = os.path.join(base, "z")
        os.makedirs(self.outside)
        with open(os.path.join(self.outside, "secret.txt"), "w") as f:
            f.write("OUTSIDE")
        shutil.copy(os.path.join(self.scripts, "RUN.COM"), os.path.join(self.outside, "RUN.COM"))
        self.write("a/b/secret.txt", "inside")
        shutil.copy(os.path.join(self.scripts, "RUN.COM"), self.path("a", "b", "RUN.COM"))
        self.mkdir("q/r")
        self.mkdir("z")
        os.symlink("a/b", self.path("l"))
        os.symlink(os.path.join(self.drive, "a", "b"), self.path("abs"))
        os.symlink("../../z", self.path("q", "r", "b"))   # drive/z from here, outside from C:\a
        os.symlink("../z", self.path("q", "m"))           # drive/z from here, outside from C:\
        with open(os.path.join(self.scripts, "CHILD"), "w") as f:
            f.write("echo child ran\n")

    def assertOutsideUntouched(self):
        self.assertEqual(sorted(os.listdir(self.outside)), ["RUN.COM", "secret.txt"])
        with open(os.path.join(self.outside, "secret.txt")) as f:
            self.assertEqual(f.read(), "OUTSIDE")

    def test_a_link_whose_folder_is_replaced(self):
        self.cases([
            (OPEN.format("C:\\l\\secret.txt"), "ok 0005 0001"),
            ("read 5 10", 'ok 0006 "inside"'),
            ("close 5", "ok"),
            ("exec D:\\CHILD C:\\l\\RUN.COM", "child ran"),
            ("", "ok"),
            ("ren C:\\a\\b C:\\a\\old", "ok"),
            ("ren C:\\q\\r\\b C:\\a\\b", "ok"),
            # C:\l, C:\abs and C:\a\b now lead out: nothing goes through them.
            (OPEN.format("C:\\l\\secret.txt"), "err 0003"),
            (OPEN.format("C:\\abs\\secret.txt"), "err 0003"),
            (OPEN.format("C:\\a\\b\\secret.txt"), "err 0003"),
            ("open3d C:\\L\\SECRET.TXT 0", "err 0003"),
            (CREATE.format("C:\\l\\PLANTED.TXT"), "err 0003"),
            ("creat C:\\A\\B\\PLANTED.TXT 0", "err 0003"),
            ("temp C:\\l\\ 0", "err 0003"),
            ("md C:\\l\\new", "err 0003"),
            ("del C:\\l\\secret.txt", "err 0003"),
            ("del41 C:\\L\\SECRET.TXT", "err 0003"),
            ("delw C:\\l\\*.* 0 0", "err 0003"),
            ("ren C:\\l\\secret.txt C:\\x.txt", "err 0003"),
            ("ren C:\\a\\old\\secret.txt C:\\l\\secret.txt", "err 0003"),
            ("attr C:\\l\\secret.txt", "err 0003"),
            ("setattr C:\\l\\secret.txt 1", "err 0003"),
            ("xattr C:\\l\\secret.txt 4", "err 0003"),
            ("full 2 C:\\l\\secret.txt", "err 0003"),
            ("full 1 C:\\l", "err 0002"),
            ("cd C:\\l", "err 0003"),
            ("cd3b C:\\A\\B", "err 0003"),
            ("find C:\\l\\*.* 10 0", "err 0003"),
            ("find4e C:\\L\\*.* 10", "err 0003"),
            ("exec D:\\CHILD C:\\l\\RUN.COM", "err 0003"),
            ("exec D:\\CHILD C:\\a\\b\\RUN.COM", "err 0003"),
            # An outward link is no entry DOS can see.
            ("del C:\\a\\b", "err 0002"),
            ("rd C:\\a\\b", "err 0003"),
            (OPEN.format("C:\\a\\old\\secret.txt"), "ok 0005 0001"),
            ("read 5 10", 'ok 0006 "inside"'),
        ])
        self.assertOutsideUntouched()
        lines = self.script("find C:\\*.* 10 0\nfind C:\\a\\*.* 10 0\n")
        names = [line.split('"')[3] for line in lines if line.startswith("  ")]
        self.assertEqual(names, ["a", "q", "z", ".", "..", "old"])

    def test_a_link_moved_to_where_it_leads_out(self):
        self.cases([
            (CREATE.format("C:\\q\\m\\x.txt"), "ok 0005 0002"),   # drive\z\x.txt
            ("close 5", "ok"),
            ("cd C:\\q\\m", "ok"),
            ("ren C:\\q\\m C:\\m", "err 0005"),   # it leads to the current directory
            ("cd C:\\", "ok"),
            ("ren C:\\q\\m C:\\m", "ok"),
            (CREATE.format("C:\\m\\x.txt"), "err 0003"),
            (OPEN.format("C:\\m\\secret.txt"), "err 0003"),
            ("cd C:\\m", "err 0003"),
            ("find C:\\m 10 0", "err 0002"),
            (OPEN.format("C:\\z\\x.txt"), "ok 0005 0001"),
        ])
        self.assertOutsideUntouched()
        self.assertTrue(os.path.islink(self.path("m")))

    def test_a_folder_reached_through_a_link_stays_while_current(self):
        self.cases([
            ("cd C:\\l", "ok"),
            ("ren C:\\a\\b C:\\a\\old", "err 0005"),   # it holds the current directory
            ("ren C:\\a C:\\c", "err 0005"),
            ("rd C:\\a\\b", "err 0010"),
            (OPEN.format("secret.txt"), "ok 0005 0001"),
        ])


class NamesTest(FsTest):
    """Short names as DOS makes them, and paths in long, short or mixed names."""

    FILES = ["Long File Name.txt", "Long File Name2.txt", "readme", "a.b.c", ".profile",
             "x+y.txt", "UPPER.TXT", "lower.txt", "toolongname.txt", "page.html",
             "two  blanks.doc", "A.TXT", "a.txt"]

    def listing(self, pattern="C:\\*.*", masks="16 0"):
        lines = self.script(f"find {pattern} {masks}\n")
        return [tuple(line.split('"')[1:4:2]) for line in lines[:-1]]

    def test_short_names(self):
        for name in self.FILES:
            self.write(name, name)
        self.assertEqual(self.listing(), [
            ("PROFIL~1", ".profile"),
            ("AB~1.C", "a.b.c"),
            ("A.TXT", "A.TXT"),
            ("A~1.TXT", ""),   # a.txt would be the same DOS name as A.TXT: its short name only
            ("LONGFI~1.TXT", "Long File Name.txt"),
            ("LONGFI~2.TXT", "Long File Name2.txt"),
            ("LOWER.TXT", "lower.txt"),
            ("PAGE~1.HTM", "page.html"),
            ("README", "readme"),
            ("TOOLON~1.TXT", "toolongname.txt"),
            ("TWOBLA~1.DOC", "two  blanks.doc"),
            ("UPPER.TXT", "UPPER.TXT"),
            ("X_Y~1.TXT", "x+y.txt"),
        ])

    def test_names_that_differ_only_in_case_reach_one_file_each(self):
        self.write("A.TXT", "upper")
        self.write("a.txt", "lower")
        self.write("Read Me.txt", "mixed")
        self.write("read me.TXT", "other")
        self.assertEqual(self.listing(), [("A.TXT", "A.TXT"), ("A~1.TXT", ""),
                                          ("README~1.TXT", "Read Me.txt"), ("README~2.TXT", "")])
        self.cases([
            ("fcount C:\\a.txt 0 0", "ok 0001"),
            ("fcount \"C:\\READ ME.TXT\" 0 0", "ok 0001"),
            (OPEN.format("C:\\a.txt"), "ok 0005 0001"), ("read 5 10", 'ok 0005 "upper"'), ("close 5", "ok"),
            (OPEN.format("C:\\A~1.TXT"), "ok 0005 0001"), ("read 5 10", 'ok 0005 "lower"'), ("close 5", "ok"),
            (OPEN.format('"C:\\read me.txt"'), "ok 0005 0001"), ("read 5 10", 'ok 0005 "mixed"'), ("close 5", "ok"),
            ("del C:\\a.txt", "ok"),
        ])
        self.assertFalse(os.path.exists(self.path("A.TXT")))
        self.assertEqual(self.read("a.txt"), b"lower")

    def test_tails_grow_past_nine(self):
        for i in range(1, 12):
            self.write(f"Longname {i:02}.txt", "")
        shorts = [s for s, _ in self.listing()]
        self.assertEqual(shorts, [f"LONGNA~{i}.TXT" for i in range(1, 10)] + ["LONGN~10.TXT", "LONGN~11.TXT"])

    def test_short_names_stay_while_the_folder_changes(self):
        self.write("Long File B.txt", "b")
        self.write("Long File C.txt", "c")
        lines = self.script(
            "find C:\\*.* 0 0\n"
            "open \"C:\\Long File A.txt\" 2 0 12\n"
            "close 5\n"
            "del C:\\LONGFI~1.TXT\n"
            "find C:\\*.* 0 0\n")
        self.assertIn('"LONGFI~1.TXT" "Long File B.txt"', lines[0])
        self.assertIn('"LONGFI~2.TXT" "Long File C.txt"', lines[1])
        self.assertEqual(lines[3:6], ["ok 0005 0002", "ok", "ok"])
        # The new file took the next free name, and kept it; the others kept theirs.
        self.assertIn('"LONGFI~3.TXT" "Long File A.txt"', lines[6])
        self.assertIn('"LONGFI~2.TXT" "Long File C.txt"', lines[7])
        self.assertFalse(os.path.exists(self.path("Long File B.txt")))

    def test_paths_mix_long_and_short_names_in_any_case(self):
        self.write("Long Folder/Inner Folder/Deep File.txt", "deep")
        paths = ["C:\\Long Folder\\Inner Folder\\Deep File.txt",
                 "C:\\LONGFO~1\\INNERF~1\\DEEPFI~1.TXT",
                 "c:\\longfo~1\\Inner Folder\\deepfi~1.txt",
                 "C:\\long folder\\INNERF~1\\DEEP FILE.TXT",
                 "C:/Long Folder/Inner Folder/Deep File.txt",
                 "C:\\Long Folder\\.\\Inner Folder\\..\\Inner Folder\\Deep File.txt"]
        table = []
        for p in paths:
            table += [(OPEN.format('"' + p + '"'), "ok 0005 0001"), ("read 5 10", 'ok 0004 "deep"'),
                      ("close 5", "ok")]
        table += [
            ('full 1 "C:\\Long Folder\\Inner Folder\\Deep File.txt"', 'ok "C:\\LONGFO~1\\INNERF~1\\DEEPFI~1.TXT"'),
            ('full 2 c:\\longfo~1\\innerf~1\\deepfi~1.txt', 'ok "C:\\Long Folder\\Inner Folder\\Deep File.txt"'),
            ('full 0 "c:\\longfo~1\\x y\\..\\z.txt"', 'ok "C:\\LONGFO~1\\Z.TXT"'),
            ('cd "C:\\longfo~1\\inner folder"', "ok"),
            ("cwd 0", 'ok "Long Folder\\Inner Folder"'),
            ("cwd47 0", 'ok "LONGFO~1\\INNERF~1"'),
            (OPEN.format("DEEPFI~1.TXT"), "ok 0005 0001"),
            ("close 5", "ok"),
            # A relative path goes behind the current directory in short
            # names, as typed; a complete one has its existing entries short.
            ("full 0 x.txt", 'ok "C:\\LONGFO~1\\INNERF~1\\X.TXT"'),
            ('full 0 "Deep File.txt"', 'ok "C:\\LONGFO~1\\INNERF~1\\DEEP FILE.TXT"'),
            ("full 0 ..\\x", 'ok "C:\\LONGFO~1\\X"'),
            ("full 0 C:", 'ok "C:\\LONGFO~1\\INNERF~1"'),
            ('full 0 "C:\\Long Folder\\Inner Folder\\Deep File.txt"', 'ok "C:\\LONGFO~1\\INNERF~1\\DEEPFI~1.TXT"'),
            ('full 0 "\\long folder\\New Dir\\Deep File.txt"', 'ok "C:\\LONGFO~1\\NEW DIR\\DEEP FILE.TXT"'),
            ('full 0 "C:\\Long Folder\\Inner Folder\\Deep File.txt\\x"', 'ok "C:\\LONGFO~1\\INNERF~1\\DEEPFI~1.TXT\\X"'),
            ("true60 x.txt", 'ok "C:\\LONGFO~1\\INNERF~1\\X.TXT"'),
        ]
        self.cases(table)

    def test_old_services_take_eight_dot_three_names(self):
        self.write("Long File Name.txt", "long")
        self.cases([
            ('open3d "C:\\Long File Name.txt" 0', "err 0002"),
            ("open3d C:\\LONGFI~1.TXT 0", "ok 0005"),
            ("close 5", "ok"),
            ("open3d c:\\longfi~1.txt 0", "ok 0005"),
            ("close 5", "ok"),
            ("creat C:\\newfile.text 0", "ok 0005"),
            ("close 5", "ok"),
            ("creat C:\\verylongname.txt 0", "ok 0005"),
            ("close 5", "ok"),
        ])
        self.assertTrue(os.path.exists(self.path("NEWFILE.TEX")))
        self.assertTrue(os.path.exists(self.path("VERYLONG.TXT")))

    def test_old_services_in_a_long_named_current_directory(self):
        # The current directory is kept by its long names; the old services
        # take the components typed as 8.3 names, not the directory's own.
        self.write("Long Folder/F.TXT", "f")
        self.write("Long Folder/Inner Folder/G.TXT", "g")
        self.cases([
            ('cd "C:\\Long Folder"', "ok"),
            ("open3d F.TXT 0", "ok 0005"),
            ("close 5", "ok"),
            ("creat NEW.TXT 0", "ok 0005"),
            ("close 5", "ok"),
            ("creatnew NEW.TXT 0", "err 0050"),
            ("attr F.TXT", "ok 0020"),
            ("setattr F.TXT 21", "ok"),
            ("ren56 NEW.TXT NEW2.TXT", "ok"),
            ("del41 NEW2.TXT", "ok"),
            ("md39 SUB", "ok"),
            ("rd3a SUB", "ok"),
            ("cd3b INNERF~1", "ok"),
            ("cwd 0", 'ok "Long Folder\\Inner Folder"'),
            ("open3d G.TXT 0", "ok 0005"),
            ("open3d ..\\F.TXT 0", "ok 0006"),
            ('open3d "..\\Inner Folder\\G.TXT" 0', "err 0003"),   # typed: 8.3 names only
            ("cd3b ..", "ok"),
            ("cwd47 0", 'ok "LONGFO~1"'),
        ])
        lines = self.script('cd "C:\\Long Folder"\ntemp "" 2\nfind4e *.* 10\nfind4e C:*.TXT 0\n')
        self.assertRegex(lines[1], r'^ok 0005 "[0-9A-F]{8}"$')
        names = [line.split('"')[1] for line in lines[2:] if line.startswith("   ")]
        self.assertEqual(names, [".", "..", "F.TXT", "INNERF~1", "F.TXT"])
        self.assertEqual(lines[-1], "ok 0001 0012")
        self.assertEqual(len(os.listdir(self.path("Long Folder"))), 3)   # F.TXT, Inner Folder, the temporary file

    def test_host_names_dos_cannot_hold(self):
        self.write('what?.txt', "q")
        self.write("aux.c", "device name")
        self.assertEqual(self.listing(), [("WHAT_~1.TXT", "")])
        self.cases([
            (OPEN.format("C:\\WHAT_~1.TXT"), "ok 0005 0001"),
            ("read 5 5", 'ok 0001 "q"'),
            ("full 2 C:\\what_~1.txt", 'ok "C:\\WHAT_~1.TXT"'),
        ])

    def test_wildcards(self):
        for name in ["Long File Name.text", "readme", "notes.txt", "Notes.bak", "a.b.c"]:
            self.write(name, "")
        cases = {
            "*.*": ["a.b.c", "Long File Name.text", "Notes.bak", "notes.txt", "readme"],
            "*": ["a.b.c", "Long File Name.text", "Notes.bak", "notes.txt", "readme"],
            "????????.???": ["a.b.c", "Long File Name.text", "Notes.bak", "notes.txt", "readme"],
            "*.TEX": ["Long File Name.text"],
            "*.text": ["Long File Name.text"],
            "*.": ["readme"],
            "notes.*": ["Notes.bak", "notes.txt"],
            "readme.*": ["readme"],
            "NOTES.TXT": ["notes.txt"],
            "r?adme": ["readme"],
            "*~1*": ["a.b.c", "Long File Name.text"],
            "long*": ["Long File Name.text"],
            "*.c": ["a.b.c"],
            "*b*": ["a.b.c", "Notes.bak"],
            "x*": [],
        }
        for pattern, want in cases.items():
            with self.subTest(pattern=pattern):
                lines = self.script(f"find C:\\{pattern} 0 0\n")
                if not want:
                    self.assertEqual(lines, ["err 0002"])
                else:
                    self.assertEqual([line.split('"')[3] for line in lines[:-1]], want)


class DevicesTest(FsTest):
    """NUL, CON and the other device names are devices in every folder."""

    def test_devices(self):
        self.mkdir("Sub")
        self.cases([
            (OPEN.format("NUL"), "ok 0005 0001"),
            ("read 5 10", 'ok 0000 ""'),
            ("write 5 swallowed", "ok 0009"),
            ("info 5", "ok 8084"),
            ("close 5", "ok"),
            ("open C:\\Sub\\nul.txt 2 0 12", "ok 0005 0003"),
            ("info 5", "ok 8084"),
            ("close 5", "ok"),
            (OPEN.format("C:\\NoSuch\\NUL"), "err 0003"),
            ("open CON 1 0 1", "ok 0005 0001"),
            ("write 5 to-the-console", "to-the-consoleok 000E"),
            ("info 5", "ok 80D3"),
            ("close 5", "ok"),
            ("open COM1 1 0 10", "err 0050"),
            ("del C:\\NUL", "err 0005"),
            ("md C:\\CON", "err 0005"),
            # A colon may follow a device name.
            ("open CON: 1 0 1", "ok 0005 0001"),
            ("info 5", "ok 80D3"),
            ("close 5", "ok"),
            ("open C:NUL: 0 0 1", "ok 0005 0001"),
            ("info 5", "ok 8084"),
            ("close 5", "ok"),
            ("open3d C:\\Sub\\nul: 2", "ok 0005"),
            ("close 5", "ok"),
            ("open FILE: 2 0 12", "err 0003"),
            ("open C:\\Sub\\CON:x 0 0 1", "err 0003"),
            ("open NUL:: 0 0 1", "err 0003"),
        ])
        # The devices with no hardware behind them: device, not at end of
        # file, output until busy for the printers, the clock bit for CLOCK$.
        for name, info in [("prn.log", "A0C0"), ("C:\\Sub\\Lpt1", "A0C0"), ("LPT3:", "A0C0"), ("AUX", "80C0"),
                           ("COM4", "80C0"), ("CLOCK$", "80C8"), ("NUL", "8084"), ("CON", "80D3")]:
            with self.subTest(device=name):
                self.assertEqual(self.script(f"open {name} 1 0 1\ninfo 5\nwrite 5 x\n"),
                                 ["ok 0005 0001", "ok " + info, "xok 0001" if name == "CON" else "ok 0001"])
        self.assertEqual(self.script("find C:\\Sub\\NUL 0 0\n"),
                         ['   00 00000000 586570EF 586570EF 58650000 "NUL" ""', "ok 0001 0012"])
        self.assertEqual(sorted(os.listdir(self.drive)), ["Sub"])


if __name__ == "__main__":
    unittest.main()
