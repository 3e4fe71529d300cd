"""DIR: the header, the entry lines in their columns, the totals with the
free space, arguments naming directories, files, patterns and drives, and
the switches."""
import os
import shutil
import tempfile
import time
import unittest
from shell_session import ShellTest

PAUSE = "Press any key to continue . . . "


def stamp(text):
    return time.mktime(time.strptime(text, "%Y-%m-%d %H:%M"))


def entry(name, ext, size, when, long_name):
    """An entry line: size is a number, or None for a directory."""
    # A size too wide for its column drops its commas.
    column = "<DIR>    " if size is None else "{:>9,}".format(size) if size < 10 ** 7 else "%9d" % size
    return "%-8s %-3s %s %s %s\r\n" % (name, ext, column, when, long_name)


def header(drive, directory, label=None):
    volume = " is " + label if label else " has no label"
    return " Volume in drive %s%s\r\n Directory of %s\r\n\r\n" % (drive, volume, directory)


def totals(count, size, free):
    return "    %5d file(s) %13s bytes\r\n                  %s\r\n" % (count, "{:,}".format(size), free)


FREE = "    1,048,576 bytes free"          # --free C=1048576: 2048 sectors
# The example of a file created on 5 March 1999 at 14:07, as it must read.
LETTER = "LETTER   TXT     1,234  3-05-99  2:07p Letter.txt\r\n"
LONG = entry("ALONGF~1", "TEX", 1234567, " 1-09-00  0:05a", "A long file name.text")
RO = entry("RO", "TXT", 5, " 7-04-23  1:00p", "RO.TXT")
WORK_ENTRIES = (
    entry(".", "", None, " 2-02-20  2:02a", ".") +
    entry("..", "", None, " 1-01-21  0:00a", "..") + LONG +
    entry("BIG", "DAT", 12345678, "12-31-24 12:30a", "Big.dat") + LETTER +
    entry("README", "", 0, " 6-15-24 11:59p", "README") + RO +
    entry("SUBFOL~1", "", None, "10-10-10  1:00p", "Sub Folder"))
WORK_HEADER = header("C", "C:\\WORK", "KELDO DISK")
WORK_TOTALS = totals(8, 1234 + 1234567 + 12345678 + 5, FREE)


class DirTest(ShellTest):
    def setUp(self):
        super().setUp()
        files = [("WORK/Letter.txt", 1234, "1999-03-05 14:07"),
                 ("WORK/A long file name.text", 1234567, "2000-01-09 00:05"),
                 ("WORK/Big.dat", 12345678, "2024-12-31 12:30"),
                 ("WORK/README", 0, "2024-06-15 23:59"),
                 ("WORK/RO.TXT", 5, "2023-07-04 13:00"),
                 ("WORK/HIDDEN.TXT", 7, "2023-07-04 13:00"),
                 ("WORK/SYSTEM.SYS", 9, "2023-07-04 13:00"),
                 ("WORK/Sub Folder/INSIDE.TXT", 3, "2023-07-04 13:00")]
        for name, size, when in files:
            path = self.write(name, "")
            os.truncate(path, size)
            os.utime(path, (stamp(when), stamp(when)))
        for name, attrs in (("HIDDEN.TXT", b"H"), ("SYSTEM.SYS", b"S"), ("RO.TXT", b"RA")):
            os.setxattr(self.path("WORK", name), "user.keldo.attributes", attrs)
        for folder, when in (("WORK/Sub Folder", "2010-10-10 13:00"), ("WORK", "2020-02-02 02:02"),
                             ("", "2021-01-01 00:00")):
            os.utime(self.path(*folder.split("/")), (stamp(when), stamp(when)))
        self.other = tempfile.mkdtemp(prefix="keldo-d-")
        self.addCleanup(shutil.rmtree, self.other, True)
        p = os.path.join(self.other, "Other.txt")
        with open(p, "wb") as f:
            f.write(b"12345")
        os.utime(p, (stamp("2022-05-06 07:08"), stamp("2022-05-06 07:08")))

    def dir_outputs(self, lines, options=()):
        opts = ("--cwd", "C:\\WORK", "--label", "C=KELDO DISK", "--free", "C=1048576",
                "--drive", "D=" + self.other, "--free", "D=1048576", *options)
        return self.outputs(lines, options=opts, prompt="C>")

    def test_listing_of_a_directory(self):
        # Hidden and system files are neither listed nor counted; a read-only
        # one is; . and .. stand whole in the name column; sizes of ten
        # million and more drop their commas to fit the column.
        out, = self.dir_outputs(["dir"])
        self.assertEqual(out, WORK_HEADER + WORK_ENTRIES + WORK_TOTALS)

    def test_what_the_argument_names(self):
        sub = header("C", "C:\\WORK\\SUBFOL~1", "KELDO DISK") + (
            entry(".", "", None, "10-10-10  1:00p", ".") + entry("..", "", None, " 2-02-20  2:02a", "..") +
            entry("INSIDE", "TXT", 3, " 7-04-23  1:00p", "INSIDE.TXT") + totals(3, 3, FREE))
        letter = WORK_HEADER + LETTER + totals(1, 1234, FREE)
        other = header("D", "D:") + entry("OTHER", "TXT", 5, " 5-06-22  7:08a", "Other.txt") + totals(1, 5, FREE)
        cases = [
            ("dir sub folder", sub),                           # a directory, its two words joined
            ("dir sub folder\\*.*", sub.replace("SUBFOL~1", "SUB FOLDER")),   # as typed
            ("dir letter.txt", letter),                        # one file, under its directory
            ("dir c:\\work\\l*", letter),
            ("dir *.t*", WORK_HEADER + LONG + LETTER + RO + totals(3, 1234567 + 1234 + 5, FREE)),
            ("dir d:", other),                                 # another drive, without a label
            ("dir d:\\*.txt", other),
            ("dir nothing.*", WORK_HEADER + " no files found\r\n"),   # no totals
            ("dir \\nowhere\\*.*", header("C", "C:\\NOWHERE", "KELDO DISK") + " no files found\r\n"),
            ("dir q:", "invalid drive\r\n"),
            ("dir q:\\x", "invalid drive\r\n"),
            ("dir /x", "bad switch - /x"),
            ("dir a \\b", "too many parameters - \\b"),
        ]
        roots = ["dir c:\\", "dir ..", "dir \\"]
        outs = self.dir_outputs([line for line, _ in cases] + roots)
        for (line, expected), out in zip(cases, outs):
            with self.subTest(line=line):
                self.assertEqual(out, expected)
        # The root, however it is named, is listed; its directory line names the drive alone.
        for line, out in zip(roots, outs[len(cases):]):
            with self.subTest(line=line):
                self.assertTrue(out.startswith(header("C", "C:", "KELDO DISK") + "SHELL    COM "), out)
                self.assertIn(entry("WORK", "", None, " 2-02-20  2:02a", "WORK"), out)

    def test_switches(self):
        lower = WORK_ENTRIES.lower()
        # /W, /A, /O and /S: test_shell_dir_switches.py.
        outs = self.dir_outputs(["dir /l", "dir /b", "dir /B /L"])
        self.assertEqual(outs, [
            WORK_HEADER + lower + WORK_TOTALS,   # the header and the totals as they were
            WORK_ENTRIES + WORK_TOTALS,
            lower + WORK_TOTALS])

    def test_free_space_in_bytes_and_megabytes(self):
        cases = [
            (1048576, "    1,048,576 bytes free"),
            # The most sectors shown in bytes; in whole clusters of 8 sectors.
            (0xFFFFF * 512, "  536,866,816 bytes free"),
            (0x100000 * 512, "      512.00 MB free"),
            (5 * 1024 ** 3 + 1000000, "    5,120.00 MB free"),
        ]
        outs = []
        for free, _ in cases:
            outs += self.dir_outputs(["dir /b letter.txt"], options=("--free", "C=%d" % free))
        self.assertEqual(outs, [LETTER + totals(1, 1234, line) for _, line in cases])

    def test_paging(self):
        # 32 lines: on 25 rows the pause comes after 24 of them; DIR after it
        # is not paged, and into a file nothing waits for a key.
        for i in range(26):
            path = self.write("WORK/MANY/F%02d.TXT" % i, "")
            os.utime(path, (stamp("2001-02-03 04:05"), stamp("2001-02-03 04:05")))
        for folder, when in (("MANY", "2001-02-03 04:05"), ("", "2020-02-02 02:02")):
            os.utime(self.path("WORK", folder), (stamp(when), stamp(when)))
        listing = (header("C", "C:\\WORK\\MANY", "KELDO DISK") +
                   entry(".", "", None, " 2-03-01  4:05a", ".") + entry("..", "", None, " 2-02-20  2:02a", "..") +
                   "".join(entry("F%02d" % i, "TXT", 0, " 2-03-01  4:05a", "F%02d.TXT" % i) for i in range(26)) +
                   totals(28, 0, FREE))
        lines = listing.split("\r\n")
        paged = "\r\n".join(lines[:24]) + "\r\n" + PAUSE + "x\r\n" + "\r\n".join(lines[24:])
        r = self.shell(["dir /p many", "x", "dir many", "dir /p many > list.txt"], options=(
            "--cwd", "C:\\WORK", "--label", "C=KELDO DISK", "--free", "C=1048576"))
        # The key's Enter is an empty line of its own.
        self.assertIn("C>dir /p many\r\n" + paged + "\r\nC>\r\nC>dir many\r\n" + listing +
                      "\r\nC>dir /p many > list.txt\r\n\r\nC>", r.text)
        # The file has taken its lines so far from the drive's free space.
        written = len(listing) - len(totals(28, 0, FREE)) + len(totals(28, 0, "").split("\r\n")[0]) + 2
        free = "{:>13,} bytes free".format((1048576 - written) // 4096 * 4096)   # whole clusters
        self.assertEqual(self.read("WORK/list.txt").decode("latin-1"), listing.replace(FREE, free))


if __name__ == "__main__":
    unittest.main()
