"""Long names on a FAT image that a reader must not take: a long name that
holds a character long names may not hold, is "." or "..", is longer than
255 characters or badly terminated leaves its entry with its 8.3 name,
which is what programs see and what commands reach."""
import os
import re
import struct
import unittest
import fat_referee as ref
from disk_images import make_image, patch, tools_present
from shell_session import ShellTest

ROOT = 19 * 512   # the root directory of a 1.44 MB diskette
FORBIDDEN = '\\/:*?"<>|' + "".join(chr(c) for c in range(1, 32))


def checksum(name11):
    s = 0
    for b in name11:
        s = (((s & 1) << 7) + (s >> 1) + b) & 0xFF
    return s


def long_entries(chars, name11, terminate=True):
    """The long-name entries of chars (UCS-2 code units), in disk order; the
    name ends with 0000h and FFFFh after it unless terminate is false or it
    fills its last entry."""
    units = list(chars)
    if terminate and len(units) % 13:
        units += [0] + [0xFFFF] * (12 - len(units) % 13)
    units += [0xFFFF] * (-len(units) % 13)
    count = len(units) // 13
    out = b""
    for k in range(count, 0, -1):
        piece = units[(k - 1) * 13:k * 13]
        out += struct.pack("<B5HBBB6HH2H", k | (0x40 if k == count else 0), *piece[:5], 0x0F, 0,
                           checksum(name11), *piece[5:11], 0, *piece[11:])
    return out


def short_entry(name11):
    return struct.pack("<11sBBBHHHHHHHI", name11, 0x20, 0, 0, 0, 0x5000, 0, 0, 0, 0x5000, 0, 0)


def name11_of(n):
    return ("Z%-7dTXT" % n).encode()


# Long names no reader may take, each on a zero-length file Zn.TXT.
BAD = ([("holds %r" % c, [ord(x) for x in "a%sb.txt" % c]) for c in FORBIDDEN] +
       [("is .", [ord(".")]), ("is ..", [ord("."), ord(".")]),
        ("is 256 long", [ord("n")] * 256),
        ("has FFFFh inside", [ord("a"), 0xFFFF, ord("b")])])


@unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
class BadLongNameTest(ShellTest):
    programs = ("shell",)

    def setUp(self):
        super().setUp()
        self.image = make_image(os.path.join(self.drive, "d.img"), 1440)
        ref.mkdir(self.image, "SUB")
        ref.put(self.image, b"in the folder\r\n", "SUB/X.TXT")
        ref.put(self.image, b"keep me\r\n", "B.TXT")
        used = len(ref.listing(self.image))
        entries = b""
        for n, (_, chars) in enumerate(BAD, 1):
            entries += long_entries(chars, name11_of(n)) + short_entry(name11_of(n))
        # Badly terminated: the name ends in its first piece of two, and a
        # name whose 0000h is followed by a letter.
        n = len(BAD) + 1
        cut = [ord("a"), 0] + [0xFFFF] * 11 + [ord("b")] * 13
        entries += long_entries(cut, name11_of(n), terminate=False) + short_entry(name11_of(n))
        tail = [ord(c) for c in "ab"] + [0, ord("c")] + [0xFFFF] * 9
        entries += long_entries(tail, name11_of(n + 1), terminate=False) + short_entry(name11_of(n + 1))
        # One a reader takes, for comparison.
        good = name11_of(n + 2)
        entries += long_entries([ord(c) for c in "A good long name.txt"], good) + short_entry(good)
        self.count = n + 2
        patch(self.image, ROOT + 32 * used, entries)

    def test_programs_see_the_short_names(self):
        r = self.shell(["d:", "dir /b z*.*"], options=("--disk", "D=" + self.image))
        # DIR's rows: the 8.3 name in its columns, the name found last.
        rows = re.findall(r"^(Z\d+) +TXT +0 +\S+ +\S+ (.*)\r$", r.text, re.M)
        expected = [("Z%d" % i, "Z%d.TXT" % i) for i in range(1, self.count)]
        self.assertEqual(rows, expected + [("Z%d" % self.count, "A good long name.txt")])

    def test_commands_reach_the_short_name_only(self):
        backslash = 1 + FORBIDDEN.index("\\")   # Z1: "a\b.txt"
        greater = 1 + FORBIDDEN.index(">")
        r = self.shell(["d:", "type z%d.txt" % backslash, "del z%d.txt" % backslash,
                        "for %%x in (z%d.*) do echo %%x" % greater],
                       options=("--disk", "D=" + self.image))
        # TYPE shows the name it reached, and nothing of the folder's file.
        self.assertIn("D>type z%d.txt\r\n\r\nZ%d.TXT\r\n\r\n\r\nD>" % (backslash, backslash), r.text)
        self.assertIn("D>for %%x in (z%d.*) do echo %%x\r\nD>echo Z%d.TXT\r\nZ%d.TXT\r\n" % (greater, greater, greater),
                      r.text)
        self.assertEqual(ref.read(self.image, "SUB/X.TXT"), b"in the folder\r\n")
        self.assertEqual(ref.read(self.image, "B.TXT"), b"keep me\r\n")
        names = ref.listing(self.image)
        self.assertNotIn("Z%d.TXT" % backslash, names)
        self.assertIn("Z%d.TXT" % greater, names)


if __name__ == "__main__":
    unittest.main()
