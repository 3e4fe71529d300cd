"""DIR's /A, /O, /W and /S: the entries each attribute letter lists, each
sort key alone and after another with its ties, the wide layout on 80 and
40 columns, the walk of a tree three levels deep with hidden entries, bare
paths, a pattern and paging, paths longer than DOS takes, and a folder with
more entries than the sort's memory holds."""
import os
import unittest
import test_shell_dir as plain
from shell_session import ShellTest

PAUSE = "Press any key to continue . . . "

# The tree below C:\WORK, in the order a folder drive finds the entries (by
# name, without regard to case: "-" comes before "."). Each entry: its host
# name, size (None for a folder), time stamp, attributes (None: a file's
# archive bit only), and its name and extension columns.
TREE = {
    "WORK": [
        ("a-b.dat", 5, "2021-05-02 09:00", None, "A-B", "DAT"),
        ("a.txt", 300, "2021-05-03 09:00", None, "A", "TXT"),
        ("hidden.txt", 10, "2021-05-04 09:00", b"H", "HIDDEN", "TXT"),
        ("Hideout", None, "2021-05-08 09:00", b"H", "HIDEOUT", ""),
        ("mid.dat", 50, "2021-05-02 09:00", None, "MID", "DAT"),
        ("readme", 0, "2021-04-30 09:00", None, "README", ""),
        ("ro.txt", 5, "2021-05-06 09:00", b"RA", "RO", "TXT"),
        ("Sub", None, "2021-05-07 09:00", None, "SUB", ""),
        ("system.sys", 20, "2021-05-05 09:00", b"S", "SYSTEM", "SYS"),
        ("zeta.txt", 300, "2021-05-01 09:00", None, "ZETA", "TXT"),
    ],
    "WORK/Hideout": [("inside.txt", 4, "2021-06-05 13:30", None, "INSIDE", "TXT")],
    "WORK/Sub": [
        ("Deeper", None, "2021-06-02 13:30", None, "DEEPER", ""),
        ("inner.dat", 1, "2021-06-01 13:30", None, "INNER", "DAT"),
    ],
    "WORK/Sub/Deeper": [
        ("deep.txt", 2, "2021-06-03 13:30", None, "DEEP", "TXT"),
        ("secret.txt", 3, "2021-06-04 13:30", b"H", "SECRET", "TXT"),
    ],
}
FOLDER_STAMPS = {"": "2021-01-01 00:00", "WORK": "2021-04-01 08:00"}
# How DIR shows the stamps above.
SHOWN = {"2021-01-01 00:00": " 1-01-21  0:00a", "2021-04-01 08:00": " 4-01-21  8:00a",
         "2021-04-30 09:00": " 4-30-21  9:00a", "2021-05-01 09:00": " 5-01-21  9:00a",
         "2021-05-02 09:00": " 5-02-21  9:00a", "2021-05-03 09:00": " 5-03-21  9:00a",
         "2021-05-04 09:00": " 5-04-21  9:00a", "2021-05-05 09:00": " 5-05-21  9:00a",
         "2021-05-06 09:00": " 5-06-21  9:00a", "2021-05-07 09:00": " 5-07-21  9:00a",
         "2021-05-08 09:00": " 5-08-21  9:00a", "2021-06-01 13:30": " 6-01-21  1:30p",
         "2021-06-02 13:30": " 6-02-21  1:30p", "2021-06-03 13:30": " 6-03-21  1:30p",
         "2021-06-04 13:30": " 6-04-21  1:30p", "2021-06-05 13:30": " 6-05-21  1:30p"}


def stamp_of(folder):
    if folder in FOLDER_STAMPS:
        return FOLDER_STAMPS[folder]
    parent, name = folder.rsplit("/", 1)
    return next(e[2] for e in TREE[parent] if e[0] == name)


def folder_entries(folder):
    """{name: (line, size)} of a folder's entries, "." and ".." too."""
    parent = folder.rsplit("/", 1)[0] if "/" in folder else ""
    found = {".": (plain.entry(".", "", None, SHOWN[stamp_of(folder)], "."), 0),
             "..": (plain.entry("..", "", None, SHOWN[stamp_of(parent)], ".."), 0)}
    for name, size, when, _, column, ext in TREE[folder]:
        found[name] = (plain.entry(column, ext, size, SHOWN[when], name), size or 0)
    return found


def lines(folder, names):
    """The entry lines of the names (blank-separated), their count and bytes."""
    entries = folder_entries(folder)
    chosen = [entries[n] for n in names.split()]
    return "".join(line for line, _ in chosen), len(chosen), sum(size for _, size in chosen)


def count_line(count, size):
    return "    %5d file(s) %13s bytes\r\n" % (count, "{:,}".format(size))


def listing(names, folder="WORK"):
    text, count, size = lines(folder, names)
    return HEADER + text + plain.totals(count, size, plain.FREE)


def tree_listing(*sections):
    """/S: each (folder, names) section, then the grand totals."""
    out, total_count, total_size = VOLUME, 0, 0
    for folder, names in sections:
        text, count, size = lines(folder, names)
        out += " Directory of C:\\%s\r\n\r\n" % folder.replace("/", "\\") + text + count_line(count, size) + "\r\n"
        total_count += count
        total_size += size
    return out + "Total files listed:\r\n" + plain.totals(total_count, total_size, plain.FREE)


VOLUME = " Volume in drive C is KELDO DISK\r\n"
HEADER = plain.header("C", "C:\\WORK", "KELDO DISK")
VISIBLE = ". .. a-b.dat a.txt mid.dat readme ro.txt Sub zeta.txt"
EVERY = ". .. a-b.dat a.txt hidden.txt Hideout mid.dat readme ro.txt Sub system.sys zeta.txt"

# /A: the letters alone, after "-", together, and with /O.
ATTRIBUTE_CASES = [
    ("dir /a", EVERY),                       # hidden and system entries too
    ("dir /a:d", ". .. Hideout Sub"),
    ("dir /a:-d", "a-b.dat a.txt hidden.txt mid.dat readme ro.txt system.sys zeta.txt"),
    ("dir /a:h", "hidden.txt Hideout"),
    ("dir /a:-h", ". .. a-b.dat a.txt mid.dat readme ro.txt Sub system.sys zeta.txt"),
    ("dir /a:s", "system.sys"),
    ("dir /a:-s", ". .. a-b.dat a.txt hidden.txt Hideout mid.dat readme ro.txt Sub zeta.txt"),
    ("dir /a:r", "ro.txt"),
    ("dir /a:-r", ". .. a-b.dat a.txt hidden.txt Hideout mid.dat readme Sub system.sys zeta.txt"),
    ("dir /a:a", "a-b.dat a.txt mid.dat readme ro.txt zeta.txt"),
    ("dir /a:-a", ". .. hidden.txt Hideout Sub system.sys"),
    ("dir /a:hd", "Hideout"),
    ("dir /AH-D", "hidden.txt"),             # without the colon, in capitals
    ("dir /a:-d-h-s", "a-b.dat a.txt mid.dat readme ro.txt zeta.txt"),
    ("dir /a:ra", "ro.txt"),
    ("dir /a:h /a:s", "system.sys"),         # the last one counts
    ("dir /a:-d /o:-s", "a.txt zeta.txt mid.dat system.sys hidden.txt a-b.dat ro.txt readme"),
]

# /O: each key alone and reversed, and after another key, where the second
# key orders what the first leaves equal; entries equal in every key keep
# the order DOS finds them in; "." and ".." stay at the head.
ORDER_CASES = [
    ("dir /o", ". .. Sub a.txt a-b.dat mid.dat readme ro.txt zeta.txt"),   # folders first, by name
    ("dir /o:n", ". .. a.txt a-b.dat mid.dat readme ro.txt Sub zeta.txt"),  # the name, then its extension
    ("dir /o:-n", ". .. zeta.txt Sub ro.txt readme mid.dat a-b.dat a.txt"),
    ("dir /o:e", ". .. readme Sub a-b.dat mid.dat a.txt ro.txt zeta.txt"),
    ("dir /o:-e", ". .. a.txt ro.txt zeta.txt a-b.dat mid.dat readme Sub"),
    ("dir /o:e-n", ". .. Sub readme mid.dat a-b.dat zeta.txt ro.txt a.txt"),
    ("dir /o:g", ". .. Sub a-b.dat a.txt mid.dat readme ro.txt zeta.txt"),
    ("dir /o:-g", ". .. a-b.dat a.txt mid.dat readme ro.txt zeta.txt Sub"),
    ("dir /o:s", ". .. readme Sub a-b.dat ro.txt mid.dat a.txt zeta.txt"),   # a folder counts 0 bytes
    ("dir /o:-s", ". .. a.txt zeta.txt mid.dat a-b.dat ro.txt readme Sub"),
    ("dir /O-S", ". .. a.txt zeta.txt mid.dat a-b.dat ro.txt readme Sub"),
    ("dir /o:s-n", ". .. Sub readme ro.txt a-b.dat mid.dat zeta.txt a.txt"),
    ("dir /o:d", ". .. readme zeta.txt a-b.dat mid.dat a.txt ro.txt Sub"),
    ("dir /o:-d", ". .. Sub ro.txt a.txt a-b.dat mid.dat zeta.txt readme"),
    ("dir /o:d-n", ". .. readme zeta.txt mid.dat a-b.dat a.txt ro.txt Sub"),
    ("dir /o:g-s", ". .. Sub a.txt zeta.txt mid.dat a-b.dat ro.txt readme"),
    ("dir /o:n-n", ". .. a.txt a-b.dat mid.dat readme ro.txt Sub zeta.txt"),   # a key given twice counts once
    ("dir /o:-n *.t*", "zeta.txt ro.txt a.txt"),
]

BAD_SWITCHES = [
    ("dir /a:x", "bad switch - /a:x"),
    ("dir /a:n", "bad switch - /a:n"),
    ("dir /a:-", "bad switch - /a:-"),
    ("dir /o:a *.*", "bad switch - /o:a *.*"),   # to the end of the line, as for any bad switch
    ("dir /o::n", "bad switch - /o::n"),
    ("dir /o:--n", "bad switch - /o:--n"),
    ("dir /q /a:x", "bad switch - /q /a:x"),     # the first bad switch of the line
    ("dir /a:h /q", "bad switch - /q"),
]

# A folder of names long and short, with folders, for the wide layout.
WIDE = [("12345678.123", 2), ("A long file name.text", 1), ("e", None), ("Folder with a long name", None),
        ("Sub.dir", None), ("x", 3)]
WIDE_80 = ("[.]             [..]            12345678.123    ALONGF~1.TEX    [E]\r\n"
           "[FOLDER~1]      [SUB.DIR]       X\r\n")
WIDE_40 = ("[.]             [..]\r\n12345678.123    ALONGF~1.TEX\r\n[E]             [FOLDER~1]\r\n"
           "[SUB.DIR]       X\r\n")
WIDE_HEADER = plain.header("C", "C:\\WIDE", "KELDO DISK")
WIDE_TOTALS = plain.totals(8, 6, plain.FREE)


class DirSwitchTest(ShellTest):
    programs = ("shell", "sh_columns", "sh_leave", "sh_backdoor")

    def setUp(self):
        super().setUp()
        for folder in sorted(TREE, key=len):
            for name, size, when, attrs, _, _ in TREE[folder]:
                path = self.path(*folder.split("/"), name)
                if size is None:
                    os.makedirs(path, exist_ok=True)
                else:
                    self.write(folder + "/" + name, b"x" * size)
                if attrs:
                    os.setxattr(path, "user.keldo.attributes", attrs)
        # Folders last: their stamps would follow what is made in them.
        for folder in sorted(TREE, key=len, reverse=True):
            for name, size, when, _, _, _ in TREE[folder]:
                t = plain.stamp(when)
                os.utime(self.path(*folder.split("/"), name), (t, t))
        for folder, when in FOLDER_STAMPS.items():
            t = plain.stamp(when)
            os.utime(self.path(*folder.split("/")), (t, t))

    def dir_outputs(self, lines, options=()):
        return self.outputs(lines, prompt="C>", options=(
            "--cwd", "C:\\WORK", "--label", "C=KELDO DISK", "--free", "C=1048576", *options))

    def check_cases(self, cases, expected):
        outs = self.dir_outputs([line for line, _ in cases])
        for (line, _), want, out in zip(cases, expected, outs):
            with self.subTest(line=line):
                self.assertEqual(out, want)

    def test_attributes_and_order(self):
        cases = ATTRIBUTE_CASES + ORDER_CASES
        expected = [listing(names) for _, names in cases]
        cases += [("dir /a:h-h", None)] + BAD_SWITCHES
        expected += [HEADER + " no files found\r\n"] + [message for _, message in BAD_SWITCHES]
        self.check_cases(cases, expected)

    def test_wide(self):
        for name, size in WIDE:
            if size is None:
                os.makedirs(self.path("WIDE", name))
            else:
                self.write("WIDE/" + name, b"x" * size)
        cases = [
            ("dir /w \\wide", WIDE_HEADER + WIDE_80 + WIDE_TOTALS),
            ("dir /w /l \\wide", WIDE_HEADER + WIDE_80.lower() + WIDE_TOTALS),
            ("dir /w /o:-n \\wide", WIDE_HEADER + "[.]             [..]            X               [SUB.DIR]"
             "       [FOLDER~1]\r\n[E]             ALONGF~1.TEX    12345678.123\r\n" + WIDE_TOTALS),
            ("dir /w /a:-d \\wide", WIDE_HEADER + "12345678.123    ALONGF~1.TEX    X\r\n" +
             plain.totals(3, 6, plain.FREE)),
            # Bare: the names as they are, one to a line, without "." and "..".
            ("dir /w /b \\wide", "12345678.123\r\nA long file name.text\r\ne\r\nFolder with a long name\r\n"
             "Sub.dir\r\nx\r\n"),
            ("dir /w /b nothing.*", " no files found\r\n"),
            ("\\sh_columns 40", ""),
            ("dir /w \\wide", WIDE_HEADER + WIDE_40 + WIDE_TOTALS),
            ("\\sh_columns 80", ""),
        ]
        self.check_cases(cases, [out for _, out in cases])

    def test_tree(self):
        deeper_paths = "C:\\WORK\\Sub\\Deeper\\deep.txt\r\n"
        cases = [
            # Hidden folders are not entered without /A, and their entries not listed.
            ("dir /s", tree_listing(("WORK", VISIBLE), ("WORK/Sub", ". .. Deeper inner.dat"),
                                    ("WORK/Sub/Deeper", ". .. deep.txt"))),
            ("dir /s /a", tree_listing(("WORK", EVERY), ("WORK/Hideout", ". .. inside.txt"),
                                       ("WORK/Sub", ". .. Deeper inner.dat"),
                                       ("WORK/Sub/Deeper", ". .. deep.txt secret.txt"))),
            # A folder without a match is left out; so is "Sub" here.
            ("dir /s *.txt", tree_listing(("WORK", "a.txt ro.txt zeta.txt"), ("WORK/Sub/Deeper", "deep.txt"))),
            ("dir /s /o:-s *.txt", tree_listing(("WORK", "a.txt zeta.txt ro.txt"),
                                                ("WORK/Sub/Deeper", "deep.txt"))),
            ("dir /s /b", "".join("C:\\WORK\\%s\r\n" % n for n in VISIBLE.split()[2:]) +
             "C:\\WORK\\Sub\\Deeper\r\nC:\\WORK\\Sub\\inner.dat\r\n" + deeper_paths),
            # The folders go in the order of the listing, here the sorted one.
            ("dir /s /b /a /o:-n", "".join("C:\\WORK\\%s\r\n" % n for n in (
                "zeta.txt system.sys Sub ro.txt readme mid.dat Hideout hidden.txt a-b.dat a.txt").split()) +
             "C:\\WORK\\Sub\\inner.dat\r\nC:\\WORK\\Sub\\Deeper\r\n" +
             "C:\\WORK\\Sub\\Deeper\\secret.txt\r\n" + deeper_paths + "C:\\WORK\\Hideout\\inside.txt\r\n"),
            ("dir /s /b /l /a:-d *.txt", "c:\\work\\a.txt\r\nc:\\work\\hidden.txt\r\nc:\\work\\ro.txt\r\n"
             "c:\\work\\zeta.txt\r\nc:\\work\\hideout\\inside.txt\r\nc:\\work\\sub\\deeper\\deep.txt\r\n"
             "c:\\work\\sub\\deeper\\secret.txt\r\n"),
            ("dir /s /w sub", VOLUME + " Directory of C:\\WORK\\SUB\r\n\r\n[.]             [..]            "
             "[DEEPER]        INNER.DAT\r\n" + count_line(4, 1) + "\r\n Directory of C:\\WORK\\SUB\\Deeper\r\n\r\n"
             "[.]             [..]            DEEP.TXT\r\n" + count_line(3, 2) + "\r\nTotal files listed:\r\n" +
             plain.totals(7, 3, plain.FREE)),
            # Nothing anywhere: as without /S.
            ("dir /s nothing.*", HEADER + " no files found\r\n"),
            ("dir /s /b nothing.*", " no files found\r\n"),
        ]
        self.check_cases(cases, [out for _, out in cases])

    def test_tree_paged(self):
        # The pages run on across the folders: the first pause comes after
        # 24 lines, inside the second folder's listing.
        listing = tree_listing(("WORK", EVERY), ("WORK/Hideout", ". .. inside.txt"),
                               ("WORK/Sub", ". .. Deeper inner.dat"), ("WORK/Sub/Deeper", ". .. deep.txt secret.txt"))
        rows = listing.split("\r\n")
        paged = "\r\n".join(rows[:24]) + "\r\n" + PAUSE + "x\r\n" + "\r\n".join(rows[24:])
        r = self.shell(["dir /s /a /p", "x"], options=(
            "--cwd", "C:\\WORK", "--label", "C=KELDO DISK", "--free", "C=1048576"))
        self.assertIn("C>dir /s /a /p\r\n" + paged + "\r\nC>", r.text)

    def test_paths_too_long(self):
        # DOS takes paths of up to 259 characters. A folder whose search
        # (its path, then "\*.*") is that long is entered; one a character longer
        # is named, not entered. Entries' paths longer than that are shown whole.
        a, b, far = "a" * 100, "b" * 100, "f" * 120 + ".txt"
        fits, too_long = "x" * 45, "y" * 46   # C:\EDGE\a\b\ and these: 255 and 256 characters
        for name in (far, fits + "/in.txt", too_long + "/lost.txt"):
            self.write("EDGE/%s/%s/%s" % (a, b, name), "")
        top = "C:\\EDGE\\%s\\%s" % (a, b)
        outs = self.dir_outputs(["dir /s /b \\edge", "dir /s /b /a:-d \\edge"])
        self.assertEqual(outs, [
            "C:\\EDGE\\%s\r\n%s\r\n%s\\%s\r\n%s\\%s\r\n%s\\%s\r\n%s\\%s\\in.txt\r\npath too long - %s\\%s\r\n" % (
                a, top, top, far, top, fits, top, too_long, top, fits, top, too_long),
            "%s\\%s\r\n%s\\%s\\in.txt\r\npath too long - %s\\%s\r\n" % (top, far, top, fits, top, too_long)])

    def test_more_entries_than_the_sort_holds(self):
        # With 1 KB of DOS memory (and what the shell's copy of its state
        # used while sh_leave ran, a few KB) the sort holds about a hundred
        # short names: a folder of three is sorted, one of 400 is said to be
        # too many for it and listed in the order DOS finds it; with no
        # memory left at all (a program that keeps it all runs DIR through
        # the back door, before the 1 KB are left: a program's run takes
        # memory of its own), any folder is.
        for i in range(400):
            self.write("MANY/F%03d.TXT" % i, "")
        for name in ("A.TXT", "B.TXT", "C.TXT"):
            self.write("FEW/" + name, "")
        unsorted = "not enough memory to sort, listed unsorted\r\n"
        outs = self.dir_outputs(["\\sh_backdoor -k dir /o:-n /b /w \\few", "\\sh_leave",
                                 "dir /o:-n /b /w \\few", "dir /o:-n /b /w \\many"])
        self.assertEqual(outs, [
            unsorted + "A.TXT\r\nB.TXT\r\nC.TXT\r\n\r\nback, registers kept\r\n",
            "", "C.TXT\r\nB.TXT\r\nA.TXT\r\n", unsorted + "".join("F%03d.TXT\r\n" % i for i in range(400))])


if __name__ == "__main__":
    unittest.main()
