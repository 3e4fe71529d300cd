"""Long names on a FAT image that a long name may not hold (a path
separator, a redirection, a wildcard, a control character, "." or "..", a
name not properly ended): the entry is taken without its long name, by its
8.3 name, so that no such name reaches a program."""
import os
import struct
import unittest
import fat_referee as ref
from disk_images import make_image, patch, tools_present
from shell_session import ShellTest

LONG_SLOTS = (1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30)   # the 13 characters of a long-name entry


def root_directory(image):
    """Where the root directory lies in the image, and its size."""
    with open(image, "rb") as f:
        boot = f.read(512)
    sector, = struct.unpack_from("<H", boot, 11)
    reserved, fats = struct.unpack_from("<HB", boot, 14)
    entries, = struct.unpack_from("<H", boot, 17)
    per_fat, = struct.unpack_from("<H", boot, 22)
    return (reserved + fats * per_fat) * sector, entries * 32


def set_long_name(image, short11, chars):
    """Writes chars (13 code units, padding included) into the one long-name
    entry before the short entry named short11 (its checksum stays right)."""
    start, size = root_directory(image)
    with open(image, "rb") as f:
        f.seek(start)
        root = f.read(size)
    at = next(i for i in range(32, size, 32) if root[i:i + 11] == short11)
    assert root[at - 32 + 11] == 0x0F and root[at - 32] == 0x41, "one long-name entry"
    entry = bytearray(root[at - 32:at])
    for slot, unit in zip(LONG_SLOTS, chars):
        struct.pack_into("<H", entry, slot, unit)
    patch(image, start + at - 32, bytes(entry))


def units(text):
    """A long name as 13 code units: the text, 0000h, FFFFh padding."""
    codes = [ord(c) for c in text]
    return (codes + [0] + [0xFFFF] * 13)[:13]


@unittest.skipUnless(tools_present(), "mtools and dosfstools are needed")
class ForbiddenLongNameTest(ShellTest):
    def setUp(self):
        super().setUp()
        self.image = make_image(self.path("d.img"), 1440)
        ref.mkdir(self.image, "sub")
        ref.put(self.image, b"the file in sub\r\n", "sub/x.txt")

    def shell_on_d(self, lines):
        return self.shell(["d:"] + lines, options=("--disk", "D=" + self.image)).text

    def test_the_entry_is_its_short_name(self):
        # One empty file per forbidden long name, each typed by its 8.3 name.
        names = ["SUB\\X.TXT", "a/b.txt", "c:d.txt", "e*f.txt", "g?h.txt", 'i"j.txt', "a>b.txt", "k<l.txt",
                 "m|n.txt", "o\x01p.txt", ".", ".."]
        for i, name in enumerate(names):
            ref.put(self.image, b"", "z%d.Txt" % i)   # mixed case: a long-name entry comes with it
            set_long_name(self.image, ("Z%-7d" % i).encode() + b"TXT", units(name))
        # Not ended: the name runs into the padding.
        ref.put(self.image, b"", "unended.Txt")
        set_long_name(self.image, b"UNENDED TXT", [ord("u")] * 12 + [0xFFFF])
        text = self.shell_on_d(["dir /b /a", "type z0.txt", "for %x in (z*.*) do echo %x", "del z0.txt",
                                "type sub\\x.txt", "del z*.txt"])
        for i in range(len(names)):
            self.assertIn("%-8s TXT         0 " % ("Z%d" % i), text)
            self.assertIn("D>echo Z%d.TXT\r\n" % i, text)
        self.assertIn("UNENDED  TXT         0 ", text)
        for name in names[:-2]:
            self.assertNotIn(name, text.replace("echo %x", ""))
        # The empty Z0.TXT is what TYPE shows and DEL deletes, never SUB\X.TXT;
        # the FOR's names redirect nothing.
        self.assertIn("D>type z0.txt\r\n\r\nZ0.TXT\r\n\r\n\r\nD>", text)
        self.assertIn("D>type sub\\x.txt\r\n\r\nX.TXT\r\nthe file in sub\r\n", text)
        self.assertEqual(ref.read(self.image, "sub/x.txt"), b"the file in sub\r\n")
        self.assertEqual(sorted(n.upper() for n in ref.listing(self.image)), ["SUB", "UNENDED.TXT"])
        self.assertEqual(ref.fsck(self.image)[0], 0)
        self.assertFalse(os.path.exists(self.path("B.TXT")))


if __name__ == "__main__":
    unittest.main()
