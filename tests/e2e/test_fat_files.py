"""DOS file services on FAT12, FAT16 and FAT32 images: what DOS writes is
what mtools finds (names, long names, sizes, attributes, stamps, bytes),
what mtools puts there DOS reads byte for byte, and fsck.fat finds the
volume whole after every test that writes it."""
import os
import re
import unittest
import fat_referee as ref
from fat_script import TYPES, FatTest, fnv, pattern
import test_fs_find as finds
import test_fs_handles as handles
import test_fs_paths as paths

# 1999-12-31 23:58:00 as DOS time and date words.
Y2K_TIME, Y2K_DATE = "BF40", "279F"


class DosWritesTest(FatTest):
    SCRIPT = [
        ('md "C:\\Program Files"', "ok"),
        ('open "C:\\Program Files\\readme.txt" 2 0 12', "ok 0005 0002"),
        ('write 5 "hello, world"', "ok 000C"),
        ("close 5", "ok"),
        ('open "C:\\A long name for a file.text" 2 0 12', "ok 0005 0002"),
        ("fill 5 2345", "ok 00002345"),
        ("close 5", "ok"),
        ("creat C:\\SHORT.TXT 0", "ok 0005"),
        ("write 5 abc", "ok 0003"),
        ("close 5", "ok"),
        ("setattr C:\\SHORT.TXT 23", "ok"),
        ("open C:\\Stamped 2 0 12", "ok 0005 0002"),
        ("write 5 x", "ok 0001"),
        ("ftime 5 1 %s %s" % (Y2K_TIME, Y2K_DATE), "ok %s %s" % (Y2K_TIME, Y2K_DATE)),
        ("close 5", "ok"),
        ("open C:\\EMPTY.DAT 2 2 12", "ok 0005 0002"),   # hidden
        ("close 5", "ok"),
    ]

    def test_mtools_sees_what_dos_made(self):
        for kind, (fat, kb) in TYPES.items():
            with self.subTest(kind):
                self.format(fat, kb)
                self.cases(self.SCRIPT)
                self.assertClean()
                root = ref.listing(self.image)
                now = "2024-03-05 14:07"
                self.assertEqual({s: (e.long, e.size, e.is_dir, e.stamp) for s, e in root.items()}, {
                    "PROGRA~1": ("Program Files", 0, True, now),
                    "ALONGN~1.TEX": ("A long name for a file.text", 0x2345, False, now),
                    "SHORT.TXT": ("", 3, False, now),
                    "STAMPED": ("Stamped", 1, False, "1999-12-31 23:58"),
                    "EMPTY.DAT": ("", 0, False, now),
                })
                sub = ref.listing(self.image, "Program Files")
                self.assertEqual({s: (e.long, e.size) for s, e in sub.items()}, {"README.TXT": ("readme.txt", 12)})
                attrs = ref.attributes(self.image)
                self.assertEqual((attrs["/SHORT.TXT"], attrs["/EMPTY.DAT"], attrs["/Stamped"],
                                  attrs["/Program Files"]), ("RHA", "HA", "A", ""))
                self.assertEqual(ref.read(self.image, "Program Files/readme.txt"), b"hello, world")
                self.assertEqual(ref.read(self.image, "A long name for a file.text"), pattern(0x2345))

    def test_long_names_at_the_entry_boundaries(self):
        # A long-name entry holds 13 characters: names of 12 to 14, 25 to 27
        # and 255 characters take 1, 2, 3 and 20 entries around the edges.
        names = ["%s.txt" % ("Name %d " % n + "x" * n)[:n - 4] for n in (12, 13, 14, 25, 26, 27, 255)]
        self.format(16, 20000)
        script = [('open "C:\\%s" 2 0 12' % n, "ok 0005 0002") for n in names]
        script = [c for pair in zip(script, [("close 5", "ok")] * len(names)) for c in pair]
        self.cases(script)
        self.assertEqual(sorted(e.long for e in ref.listing(self.image).values()), sorted(names))
        found = self.script("find C:\\*.* 0 0\n")
        self.assertEqual(sorted(re.findall(r'"([^"]*)"\r?$', l)[0] for l in found[:-1]), sorted(names))

    def test_numbered_aliases(self):
        # (long name, the short name DOS gives it), made in this order.
        table = [("Long File Name.txt", "LONGFI~1.TXT")] + \
                [("Long File Name %d.txt" % n, "LONGFI~%d.TXT" % n) for n in range(2, 10)] + \
                [("Long File Name 10.txt", "LONGF~10.TXT"), ("Long File Name 11.txt", "LONGF~11.TXT"),
                 ("readme.txt", "README.TXT"), (".profile", "PROFIL~1"), ("my.long.file.txt", "MYLONG~1.TXT"),
                 ("a+b=c.txt", "A_B_C~1.TXT"), ("x.html", "X~1.HTM"), ("name with blanks", "NAMEWI~1"),
                 ("Mixed.Txt", "MIXED.TXT")]
        script = []
        for name, _ in table:
            script += [('open "C:\\%s" 2 0 12' % name, "ok 0005 0002"), ("close 5", "ok")]
        self.cases(script)
        root = ref.listing(self.image)
        self.assertEqual({e.long: s for s, e in root.items()}, dict(table))

    def test_old_services_make_short_names_only(self):
        self.cases([("creat C:\\lower.txt 0", "ok 0005"), ("close 5", "ok"),
                    ("md39 C:\\newdir", "ok")])
        self.assertEqual({s: e.long for s, e in ref.listing(self.image).items()}, {"LOWER.TXT": "", "NEWDIR": ""})


class MtoolsWritesTest(FatTest):
    def test_dos_reads_what_mtools_put(self):
        data = bytes((i * 7 + i // 256) & 0xFF for i in range(70000))
        for kind, (fat, kb) in TYPES.items():
            with self.subTest(kind):
                self.format(fat, kb)
                ref.mkdir(self.image, "Deep Folder")
                ref.mkdir(self.image, "Deep Folder/Inner one")
                ref.put(self.image, data, "Deep Folder/Inner one/Binary data.bin")
                ref.put(self.image, b"short\r\n", "NOTE.TXT")
                lines = self.script('open "C:\\Deep Folder\\Inner one\\Binary data.bin" 0 0 1\nsum 5\n'
                                    "open C:\\DEEPFO~1\\INNERO~1\\BINARY~1.BIN 0 0 1\nsum 6\n"
                                    "open C:\\note.txt 0 0 1\nread 7 100\n"
                                    'find "C:\\Deep Folder\\Inner one\\*" 0 0\n')
                want = "ok %08X %08X" % (len(data), fnv(data))
                self.assertEqual(lines[:6], ["ok 0005 0001", want, "ok 0006 0001", want, "ok 0007 0001",
                                             'ok 0007 "short\\0D\\0A"'])
                self.assertRegex(lines[6], r'^   20 00011170 \S+ \S+ \S+ "BINARY~1.BIN" "Binary data.bin"$')


class BigFilesTest(FatTest):
    def test_a_file_of_several_megabytes(self):
        self.format(16, 20000)
        size = 6 * 1024 * 1024 + 123
        lines = self.script("open C:\\BIG.BIN 2 0 12\nfill 5 %X\nseek 5 0 0\nsum 5\nseek 5 0 300001\nread 5 8\n"
                            "close 5\n" % size)
        want = pattern(size)
        self.assertEqual(lines[:4], ["ok 0005 0002", "ok %08X" % size, "ok 00000000", "ok %08X %08X" % (size, fnv(want))])
        self.assertEqual(lines[5], 'ok 0008 "%s"' % want[0x300001:0x300009].decode())
        self.assertEqual(ref.read(self.image, "BIG.BIN"), want)

    def test_a_folder_of_many_clusters(self):
        # 300 files with long names: three entries each, in a folder that
        # grows over many clusters.
        names = ["File number %03d.txt" % i for i in range(300)]
        self.script("md C:\\Many\n")
        for part in (names[:150], names[150:]):
            self.script("cd C:\\Many\n" + "".join('open "%s" 2 0 12\nclose 5\n' % n for n in part))
        self.assertEqual(self.script("find C:\\Many\\*.* 0 0\n")[-1], "ok 012C 0012")
        self.assertEqual(sorted(e.long for e in ref.listing(self.image, "Many").values()), names)


# Tests of the file services written for folder drives, run again with C:
# a FAT diskette: the services above the two file systems are one and the
# same.
class ReadWriteOnImageTest(FatTest, handles.ReadWriteTest):
    test_large_files = None   # it measures the host file


class InheritOnImageTest(FatTest, handles.InheritTest):
    pass


class SearchOnImageTest(FatTest, finds.SearchTest):
    pass


class PathsOnImageTest(FatTest):
    test_paths_mix_long_and_short_names_in_any_case = paths.NamesTest.test_paths_mix_long_and_short_names_in_any_case


if __name__ == "__main__":
    unittest.main()
