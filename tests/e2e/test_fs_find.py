"""Finds on host-folder drives: the long-file-name find with its
attribute masks and time formats, the volume label, the old find through
the disk transfer area, and search handles that are closed or recycled."""
import os
import time
import unittest
from fs_script import FsTest

LABEL = ("--label", "C=KELDO DISK")


def stamp(y, mo, d, h, mi, s):
    return time.mktime((y, mo, d, h, mi, s, 0, 0, -1))


def dos_words(y, mo, d, h, mi, s):
    return f"{(y - 1980) << 9 | mo << 5 | d:04X}{h << 11 | mi << 5 | s // 2:04X}"


def file_time(t):
    return f"{(int(t) + 11644473600) * 10000000:016X}"


class AttributeMaskTest(FsTest):
    def setUp(self):
        super().setUp()
        for name, bits in [("N.TXT", None), ("R.TXT", b"R"), ("A0.TXT", b""), ("H.TXT", b"H"),
                           ("S.TXT", b"S"), ("HS.TXT", b"HS")]:
            p = self.write(name, name)
            if bits is not None:
                os.setxattr(p, "user.keldo.attributes", bits)
        self.mkdir("D")
        self.mkdir("HD")
        os.setxattr(self.path("HD"), "user.keldo.attributes", b"h")

    def found(self, masks, options=LABEL):
        lines = self.script(f"find C:\\*.* {masks}\n", options)
        if lines == ["err 0002"]:
            return []
        return [line.split('"')[3] or line.split('"')[1] for line in lines[:-1]]

    def test_masks(self):
        cases = {
            "00 00": ["A0.TXT", "N.TXT", "R.TXT"],          # read-only and archive are always found
            "10 00": ["A0.TXT", "D", "N.TXT", "R.TXT"],
            "10 10": ["D"],
            "12 10": ["D", "HD"],
            "08 08": ["KELDO DISK"],
            "02 00": ["A0.TXT", "H.TXT", "N.TXT", "R.TXT"],
            "06 02": ["H.TXT", "HS.TXT"],
            "06 06": ["HS.TXT"],
            "16 00": ["A0.TXT", "D", "H.TXT", "HD", "HS.TXT", "N.TXT", "R.TXT", "S.TXT"],
            "3F 00": ["KELDO DISK", "A0.TXT", "D", "H.TXT", "HD", "HS.TXT", "N.TXT", "R.TXT", "S.TXT"],
            "00 01": ["R.TXT"],
            "00 20": ["N.TXT"],
            "3F 21": [],
        }
        for masks, want in cases.items():
            with self.subTest(masks=masks):
                self.assertEqual(self.found(masks), want)

    def test_attributes_in_the_record(self):
        lines = self.script("find C:\\*.* 3F 00\n", LABEL)
        attrs = {line.split('"')[3] or line.split('"')[1]: line.split()[0] for line in lines[:-1]}
        self.assertEqual(attrs, {"KELDO DISK": "08", "A0.TXT": "00", "D": "10", "H.TXT": "02", "HD": "12",
                                 "HS.TXT": "06", "N.TXT": "20", "R.TXT": "01", "S.TXT": "04"})

    def test_volume_label(self):
        lines = self.script("find C:\\*.* 08 08\nfind4e C:\\*.* 08\nfind C:\\D\\*.* 08 08\n"
                            "find D:\\*.* 08 08\nfind Q:\\*.* 08 08\n", LABEL)
        self.assertRegex(lines[0], r'^   08 00000000 \S+ \S+ \S+ "KELDO DISK" ""$')
        self.assertEqual(lines[1], "ok 0001 0012")
        self.assertRegex(lines[2], r'^   08 00000000 \S+ "KELDO DI.SK"$')   # 4Eh: as an 8.3 entry
        self.assertEqual(lines[3:], ["ok 0001 0012", "err 0002", "err 0002", "err 000F"])
        self.assertEqual(self.found("08 08", options=()), [])   # no --label: no label

    def test_old_find_shows_the_label_as_a_directory_entry(self):
        for label, shown in [("KELDO DISK", "KELDO DI.SK"), ("SHORT", "SHORT"), ("ABCDEFGH", "ABCDEFGH"),
                             ("ABCDEFGHIJK", "ABCDEFGH.IJK"), ("AB      CD", "AB.CD")]:
            with self.subTest(label=label):
                lines = self.script("find4e C:\\*.* 08\nfind C:\\*.* 08 08\n", ("--label", "C=" + label))
                self.assertEqual(lines[0].split('"')[1], shown)
                self.assertEqual(lines[2].split('"')[1], label)   # 714Eh: the label itself

    def test_old_find_of_a_device(self):
        lines = self.script("find4e NUL 0\nfind4e C:\\D\\con.txt 0\nfind4e C:\\D\\NUL 08\nfind C:\\NUL 0 0\n")
        self.assertEqual([line.split()[0] for line in lines[:4:2]], ["40", "40"])
        self.assertEqual([line.split('"')[1] for line in lines[:4:2]], ["NUL", "CON"])
        self.assertEqual(lines[4], "err 0002")   # a label search finds no device
        self.assertEqual(lines[5].split()[0], "00")

    def test_old_find(self):
        self.write("D/Long File.txt", "12345")
        lines = self.script("find4e C:\\*.* 16\nfind4e C:\\D\\*.* 10\nfind4e C:\\*.TXT 0\n"
                            "find4e C:\\NOSUCH\\*.* 0\nfind4e C:\\*.XYZ 0\nfind4e C:\\MISSING.TXT 0\n", LABEL)
        names = [line.split('"')[1] if '"' in line else line for line in lines]
        self.assertEqual(names, [
            "A0.TXT", "D", "H.TXT", "HD", "HS.TXT", "N.TXT", "R.TXT", "S.TXT", "ok 0008 0012",
            ".", "..", "LONGFI~1.TXT", "ok 0003 0012",
            "A0.TXT", "N.TXT", "R.TXT", "ok 0003 0012",
            "err 0003", "err 0012", "err 0002"])
        self.assertTrue(lines[11].startswith("   20 00000005 "))


class TimesTest(FsTest):
    def test_three_stamps_in_both_formats(self):
        p = self.write("F.TXT", "x")
        written = stamp(1999, 3, 5, 14, 7, 0)
        os.utime(p, (stamp(2000, 1, 2, 3, 4, 6), written))
        q = self.write("G.TXT", "y")
        os.utime(q, (written, written))
        os.setxattr(q, "user.keldo.created", b"2001-02-03T04:05:06")
        lines = self.script("find C:\\*.TXT 0 0 1\nfind C:\\*.TXT 0 0 0\n")
        # write, creation (from the write time when not set), last access (date only)
        self.assertEqual(lines[0].split()[2:5], [dos_words(1999, 3, 5, 14, 7, 0), dos_words(1999, 3, 5, 14, 7, 0),
                                                 dos_words(2000, 1, 2, 0, 0, 0)])
        self.assertEqual(lines[1].split()[3], dos_words(2001, 2, 3, 4, 5, 6))
        self.assertEqual(lines[3].split()[2:5], [file_time(written), file_time(written),
                                                 file_time(stamp(2000, 1, 2, 3, 4, 6))])
        self.assertEqual(lines[4].split()[3], file_time(stamp(2001, 2, 3, 4, 5, 6)))

    def test_files_dos_writes_carry_the_dos_clock(self):
        lines = self.script("open C:\\NEW.TXT 2 0 12\nwrite 5 abc\nclose 5\nfind C:\\NEW.TXT 0 0\n")
        now = dos_words(2024, 3, 5, 14, 7, 30)
        self.assertEqual(lines[3].split()[2:4], [now, now])
        self.assertEqual(os.path.getmtime(self.path("NEW.TXT")), stamp(2024, 3, 5, 14, 7, 30))
        self.assertEqual(os.getxattr(self.path("NEW.TXT"), "user.keldo.created"), b"2024-03-05T14:07:30")


class CreationStampTest(FsTest):
    def test_writing_leaves_the_creation_stamp(self):
        # A host file's creation stamp comes from its modification time until
        # DOS changes that: then it is kept in the attribute.
        then = stamp(2001, 2, 3, 4, 5, 6)
        for name in ("W.TXT", "T.TXT", "S.TXT", "N.TXT", "R.TXT"):
            os.utime(self.write(name, "old"), (then, then))
        lines = self.script(
            "open C:\\W.TXT 2 0 1\nwrite 5 x\nclose 5\n"
            "open C:\\T.TXT 2 0 12\nclose 5\n"
            "open C:\\S.TXT 2 0 1\nftime 5 1 0 2A43\nclose 5\n"
            "xattr C:\\N.TXT 3 0 2A43\n"
            "open C:\\R.TXT 0 0 1\nread 5 3\nclose 5\n"
            "find C:\\*.TXT 0 0 1\n")
        found = {line.split('"')[1]: line.split()[2:4] for line in lines if line.startswith("  ")}
        now, old, set_ = dos_words(2024, 3, 5, 14, 7, 30), dos_words(2001, 2, 3, 4, 5, 6), "2A430000"
        self.assertEqual(found, {"W.TXT": [now, old], "T.TXT": [now, old], "S.TXT": [set_, old],
                                 "N.TXT": [set_, old], "R.TXT": [old, old]})
        self.assertEqual(os.getxattr(self.path("W.TXT"), "user.keldo.created"), b"2001-02-03T04:05:06")
        self.assertNotIn("user.keldo.created", os.listxattr(self.path("R.TXT")))   # only read


class FolderStampsTest(FsTest):
    """A folder DOS makes is stamped by the DOS clock; entries coming and
    going leave a folder's stamps as they were, as on a FAT disk."""

    def test_folders_keep_their_stamps(self):
        old = stamp(2001, 2, 3, 4, 5, 6)
        self.mkdir("Old")
        for p in (self.path("Old"), self.drive):
            os.utime(p, (old, old))
        lines = self.script(
            "md C:\\New\n"
            "md39 C:\\NEW2\n"
            "open C:\\New\\F.TXT 2 0 12\nclose 5\n"
            "md C:\\New\\Sub\nrd C:\\New\\Sub\n"
            "open C:\\Old\\G.TXT 2 0 12\nclose 5\n"
            "ren C:\\Old\\G.TXT C:\\New\\G.TXT\n"
            "del C:\\New\\G.TXT\n"
            "temp C:\\Old\\ 0\nclose 5\ndelw C:\\Old\\*.* 0 0\n"
            "ren C:\\NEW2 C:\\Old\\Moved\n"
            "find C:\\*.* 10 10 1\n"
            "find C:\\*.* 10 10 0\n"
            "find C:\\Old\\Moved 10 10 1\n")
        self.assertEqual(lines[:14], ["ok", "ok", "ok 0005 0002", "ok", "ok", "ok", "ok 0005 0002", "ok", "ok", "ok",
                                      lines[10], "ok", "ok", "ok"])
        self.assertTrue(lines[10].startswith("ok 0005 "))
        now, then = dos_words(2024, 3, 5, 14, 7, 30), dos_words(2001, 2, 3, 4, 5, 6)
        found = {line.split('"')[3]: line.split()[2:4] for line in lines if line.startswith("  ")}
        # written, created: DOS format, then file times
        self.assertEqual(lines[14].split()[2:4], [now, now])          # New
        self.assertEqual(lines[15].split()[2:4], [then, then])        # Old
        self.assertEqual(lines[16:20:3], ["ok 0002 0012"] * 2)
        self.assertEqual(lines[17].split()[2:4], [file_time(stamp(2024, 3, 5, 14, 7, 30))] * 2)
        self.assertEqual(lines[18].split()[2:4], [file_time(old)] * 2)
        self.assertEqual(found["Moved"], [now, now])
        self.assertEqual(os.path.getmtime(self.path("Old")), old)
        self.assertEqual(os.path.getmtime(self.drive), old)
        self.assertEqual(os.path.getmtime(self.path("Old", "Moved")), stamp(2024, 3, 5, 14, 7, 30))
        self.assertEqual(os.getxattr(self.path("New"), "user.keldo.created"), b"2024-03-05T14:07:30")
        self.assertEqual(sorted(os.listdir(self.path("New"))), ["F.TXT"])


class SearchTest(FsTest):
    def setUp(self):
        super().setUp()
        for name in ("A.TXT", "B.TXT", "C.TXT"):
            self.write(name, name)
        self.write("D/E.TXT", "e")

    def test_patterns(self):
        self.cases([
            ("find C:\\D\\ 10 0", "err 0002"),
            ("find C:\\NoDir\\*.* 10 0", "err 0003"),
            ("find Q:\\*.* 10 0", "err 000F"),
            ("find C:\\. 10 0", "err 0002"),      # the root has no "." entry
            ("find C:\\X*.* 10 0", "err 0002"),
        ])
        lines = self.script("find C:\\D\\*.* 10 0\nfind C:\\D\\. 10 0\nfind C:\\D\\.. 10 0\nfind C:\\D 10 10\n")
        names = [line.split('"')[3] for line in lines if line.startswith("  ")]
        self.assertEqual(names, [".", "..", "E.TXT", ".", "..", "D"])
        self.assertTrue(lines[0].startswith("   10 00000000"))

    def test_handles_close_and_recycle(self):
        self.cases([
            ("ffirst C:\\*.TXT 0 0", 'ok 0001 "A.TXT"'),
            ("fnext 1", 'ok "B.TXT"'),
            ("fclose 1", "ok"),
            ("fnext 1", "err 0006"),
            ("fclose 1", "err 0006"),
        ])
        lines = self.script("fmany C8 C:\\*.*\nfind C:\\B.TXT 0 0\n")   # 200 searches left open
        self.assertEqual((lines[0], lines[2]), ("ok", "ok 0001 0012"))
        # 64 searches stay open; beyond that, the one used least recently goes.
        lines = self.script("ffirst C:\\*.TXT 0 0\nfmany 3E C:\\*.*\nfnext 1\nffirst C:\\*.TXT 0 0\n"
                            "fmany 3F C:\\*.*\nfnext 1\n")
        self.assertEqual(lines[:3], ['ok 0001 "A.TXT"', "ok", 'ok "B.TXT"'])
        self.assertTrue(lines[3].startswith("ok "))
        self.assertEqual(lines[4:], ["ok", "err 0006"])   # used least recently: recycled

    def test_entries_deleted_during_a_search_are_passed_over(self):
        self.cases([
            ("ffirst C:\\*.TXT 0 0", 'ok 0001 "A.TXT"'),
            ("del C:\\B.TXT", "ok"),
            ("fnext 1", 'ok "C.TXT"'),
            ("fnext 1", "err 0012"),
        ])


if __name__ == "__main__":
    unittest.main()
