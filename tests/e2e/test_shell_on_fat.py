"""The shell's file commands on a FAT image as on a folder drive: one table
of command lines typed once with D: a host folder and once with D: a blank
mkfs.fat diskette image. What they print must agree but for what a FAT
volume makes differ (the free space, the order of names in a listing);
afterwards fsck.fat finds the image whole and mtools sees on it what the
folder holds."""
import os
import re
import time
import unittest
import fat_referee as ref
from disk_images import make_image, tools_present
from shell_session import BANNER, ShellTest

CLOCK = "2024-05-06T07:08:00"
BIG = bytes((i * 7 + i // 251) & 0xFF for i in range(400000))   # 782 clusters of a diskette
BATCH = (b"@echo off\r\necho batch %1 and %2\r\nif exist bb.txt echo found bb\r\n"
         b"for %%x in (*.bat) do type %%x\r\n")

# Typed in this order, from C:\ (the shell, T.BAT and BIG.BIN are there); a
# pair is a line and the key that answers its question.
LINES = [
    "d:", "md work", "cd work", "cd",
    "echo first line> a.txt", "echo second line>> a.txt", "type a.txt",
    "copy a.txt b.txt", "copy a.txt+b.txt c.txt", 'copy a.txt "Long file name.txt"', "copy c:\\t.bat",
    "copy c:\\big.bin x.bin", "copy a.txt x.bin",   # the big file replaced by a small one
    "dir", "dir /b *.txt",
    "ren b.txt bb.txt", 'ren c.txt "Another long one.txt"', "ren x.bin a.txt", "ren x.bin small.bin",
    "md sub", "copy *.txt sub", "dir sub",
    "del a.txt", 'type "Long file name.txt"', "type longfi~1.txt",
    "if exist bb.txt echo yes", "if exist a.txt echo no", "if exist sub\\nul echo folder",
    "for %f in (*.txt) do echo %f",
    "t one two",   # a batch file read from the drive
    "cd sub", ("del *.*", "y"), "dir", "cd ..", "rd sub", "rd sub",
    'md "Long Folder"', "cd Long Folder", "copy c:\\big.bin", "cd", "cd ..",
    'rd "Long Folder"',   # not empty
    "truename bb.txt", "truename \\work\\Long file name.txt", "vol", "dir \\",
    "copy longfo~1\\big.bin \\big2.bin", "copy \\big2.bin \\big3.bin",
    "copy \\big3.bin \\big4.bin",   # does not fit
    "dir \\", "del \\big?.bin", "dir \\",
    "copy longfo~1\\big.bin c:\\back.bin",
    "del nothere.txt", "type nothere.txt", "md work2", "md work2", "cd work2", "cd ..\\nothere",
]

# What D: holds afterwards.
LEFT = {
    "work/": None, "work/work2/": None, "work/Long Folder/": None,
    "work/Long file name.txt": b"first line\r\nsecond line\r\n",
    "work/Another long one.txt": b"first line\r\nsecond line\r\n" * 2,
    "work/bb.txt": b"first line\r\nsecond line\r\n",
    "work/small.bin": b"first line\r\nsecond line\r\n",
    "work/T.BAT": BATCH,
    "work/Long Folder/BIG.BIN": BIG,
}

FREE = re.compile(r"[\d,.]+ (bytes|MB) free")


@unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
class ShellOnFatTest(ShellTest):
    def typed(self, d_options):
        """Each line and what it printed, the lines typed on C: with D: so."""
        self.write("T.BAT", BATCH)
        self.write("BIG.BIN", BIG)
        lines = [line if isinstance(line, tuple) else (line, "") for line in LINES]
        keys = "".join(line + "\r" + key for line, key in lines)
        r = self.run_dos("C:\\SHELL.COM", keys=keys, options=["--clock", CLOCK, *d_options])
        self.assertEqual(r.status, 3, r.err)
        text = r.text
        self.assertTrue(text.startswith(BANNER), text)
        echoes = [("C>" if i == 0 else "D>") + line + "\r\n" for i, (line, _) in enumerate(lines)]
        starts = []
        at = len(BANNER)
        for echo in echoes:
            at = text.index(echo, at)
            starts.append(at)
            at += len(echo)
        pieces = [text[s + len(e):end] for s, e, end in zip(starts, echoes, starts[1:] + [len(text)])]
        # The back copy must arrive whole.
        self.assertEqual(self.read("back.bin"), BIG)
        os.remove(self.path("back.bin"))
        return [(line, self.comparable(line, out)) for (line, _), out in zip(lines, pieces)]

    @staticmethod
    def comparable(line, out):
        """What must agree: the free figures aside, and where a command
        lists names, the lines in any order."""
        out = FREE.sub("FREE", out)
        if line.split()[0] in ("dir", "for") or "*" in line:
            return sorted(out.split("\r\n"))
        return out

    def test_same_as_on_a_folder_drive(self):
        folder = os.path.join(self.drive, "folder")
        os.mkdir(folder)
        # The ".." of a folder in the root is the root folder itself there:
        # stamped as the ".." entries of the FAT folders will be.
        when = time.mktime(time.strptime(CLOCK, "%Y-%m-%dT%H:%M:%S"))
        os.utime(folder, (when, when))
        # As much room as the blank diskette has, so the same copies fit.
        on_folder = self.typed(["--drive", "D=" + folder, "--label", "D=KELDO", "--free", "D=1457664"])
        self.assertEqual(self.tree(folder), LEFT)
        image = make_image(os.path.join(self.drive, "d.img"), 1440, extra=("-n", "KELDO"))
        on_image = self.typed(["--disk", "D=" + image])
        for (line, a), (_, b) in zip(on_folder, on_image):
            with self.subTest(line=line):
                self.assertEqual(b, a)
        status, report = ref.fsck(image)
        self.assertEqual(status, 0, report)
        self.assertEqual(image_tree(image), LEFT)


def image_tree(image, folder=""):
    """What the image holds as ShellTest.tree shows a folder, read by mtools."""
    found = {}
    for e in ref.listing(image, folder).values():
        path = folder + (e.long or e.short)
        if e.is_dir:
            found[path + "/"] = None
            found.update(image_tree(image, path + "/"))
        else:
            found[path] = ref.read(image, path)
    return found


if __name__ == "__main__":
    unittest.main()
