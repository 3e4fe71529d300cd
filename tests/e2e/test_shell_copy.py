"""COPY: its forms and messages, with the files compared byte for byte
afterwards; binary data over several blocks, also through the buffer on the
stack when DOS has no memory; a full drive; handles of devices given back;
destinations named as typed and sources never destroyed, on a folder drive
and on a FAT image."""
import os
import shutil
import tempfile
import unittest
import fat_referee as ref
import test_shell_on_fat as on_fat
from disk_images import make_image, tools_present
from shell_session import ShellTest

COPIED = "        %d file(s) copied\r\n"
LOST = "contents of file would be lost before copy\r\n"
OVER = "file cannot be copied over itself\r\n"
# Every byte value, with end-of-file, NUL, CR and LF among them, over
# several 8 KB blocks and a piece of one.
BINARY = bytes(range(256)) * 100 + b"\x1a\x00\r\n" * 777


class CopyTest(ShellTest):
    programs = ("shell", "hello", "sh_hog", "sh_backdoor")

    def setUp(self):
        super().setUp()
        for name, data in (("A.TXT", b"alpha\r\n"), ("B.TXT", b"bravo\r\n"), ("C.TXT", b"charlie\r\n"),
                           ("RO.TXT", b"read only\r\n"), ("HIDDEN.TXT", b"hidden\r\n"), ("SYS.TXT", b"system\r\n"),
                           ("X.DAT", b"xx"), ("Y.DAT", b"yy"), ("A long name.text", b"long\r\n")):
            self.write("WORK/" + name, data)
        for name, attrs in (("RO.TXT", b"RA"), ("HIDDEN.TXT", b"H"), ("SYS.TXT", b"S")):
            os.setxattr(self.path("WORK", name), "user.keldo.attributes", attrs)
        os.makedirs(self.path("WORK", "SUB"))
        os.makedirs(self.path("WORK", "OUT"))
        self.other = tempfile.mkdtemp(prefix="keldo-d-")
        self.addCleanup(shutil.rmtree, self.other, True)

    def copy_outputs(self, lines, options=()):
        return self.outputs(lines, options=("--cwd", "C:\\WORK", "--drive", "D=" + self.other, *options))

    def other_file(self, name):
        with open(os.path.join(self.other, name), "rb") as f:
            return f.read()

    def test_forms(self):
        cases = [
            ("copy a.txt", "file cannot be copied over itself\r\n"),   # into the current directory
            ("copy a.txt sub", "A.TXT\r\n" + COPIED % 1),
            ("copy sub\\a.txt sub", "file cannot be copied over itself\r\n"),
            # Ordinary files only, each under its own name, then the count.
            ("copy *.txt out", "A.TXT\r\nB.TXT\r\nC.TXT\r\nRO.TXT\r\n" + COPIED % 4),
            ("copy a.txt+b.txt ab.dat", "A.TXT\r\nB.TXT\r\n" + COPIED % 1),
            ("copy a.txt + b.txt + c.txt abc.dat", "A.TXT\r\nB.TXT\r\nC.TXT\r\n" + COPIED % 1),
            # Y would be emptied as the destination before it comes to be read.
            ("copy x.dat+y.dat y.dat", "contents of file would be lost before copy\r\n"),
            ("copy *.txt all.dat", "A.TXT\r\nB.TXT\r\nC.TXT\r\nRO.TXT\r\n" + COPIED % 4),   # each over the last
            ("copy a.txt b.txt two.dat", "A.TXT\r\nB.TXT\r\n" + COPIED % 2),
            ("copy /a a.txt /v slash.dat", "A.TXT\r\n" + COPIED % 1),
            ("copy a.txt c:\\", "A.TXT\r\n" + COPIED % 1),
            ("copy b.txt d:", "B.TXT\r\n" + COPIED % 1),
            ('copy "a long name.text" d:\\', "A long name.text\r\n" + COPIED % 1),
            ('copy c.txt "New long name.dat"', "C.TXT\r\n" + COPIED % 1),
            ("copy nul empty.dat", COPIED % 1),          # a device is not named
            ("copy a.txt nul", "A.TXT\r\n" + COPIED % 1),
            ("copy b.txt con", "B.TXT\r\nbravo\r\n" + COPIED % 1),
            ("copy", "invalid number of arguments\r\n"),
            ("copy /v", "invalid number of arguments\r\n"),
            ("copy nothing.* x.dat", "file not found"),
            ("copy hidden.txt x.dat", "file not found"),
            ("copy a.txt+nothing.* x.dat", "A.TXT\r\nfile not found"),
            ("copy a.txt ro.txt", "cannot create destination file\r\n"),
            ("copy a.txt q:\\x", "cannot create destination file\r\n"),
        ]
        outs = self.copy_outputs([line for line, _ in cases])
        for (line, expected), out in zip(cases, outs):
            with self.subTest(line=line):
                self.assertEqual(out, expected)
        files = [
            ("WORK/SUB/A.TXT", b"alpha\r\n"),
            ("WORK/OUT/A.TXT", b"alpha\r\n"), ("WORK/OUT/RO.TXT", b"read only\r\n"),
            # New destinations are named as typed.
            ("WORK/ab.dat", b"alpha\r\nbravo\r\n"),
            ("WORK/abc.dat", b"alpha\r\nbravo\r\ncharlie\r\n"),
            ("WORK/Y.DAT", b"yy"),
            ("WORK/X.DAT", b"alpha\r\n"),   # as far as it got before the missing source
            ("WORK/all.dat", b"read only\r\n"),
            ("WORK/two.dat", b"bravo\r\n"),
            ("WORK/slash.dat", b"alpha\r\n"),
            ("A.TXT", b"alpha\r\n"),
            ("WORK/New long name.dat", b"charlie\r\n"),
            ("WORK/empty.dat", b""),
            ("WORK/RO.TXT", b"read only\r\n"),
        ]
        for name, data in files:
            with self.subTest(name=name):
                self.assertEqual(self.read(name), data)
        self.assertEqual(sorted(os.listdir(self.path("WORK", "OUT"))), ["A.TXT", "B.TXT", "C.TXT", "RO.TXT"])
        self.assertEqual(sorted(os.listdir(self.other)), ["A long name.text", "B.TXT"])
        self.assertEqual(self.other_file("A long name.text"), b"long\r\n")

    def test_from_the_console(self):
        r = self.shell(["copy con typed.dat", "first line", "second", "\x1a", "copy a.txt done.dat"],
                       options=("--cwd", "C:\\WORK"))
        self.assertIn("C>copy con typed.dat\r\nfirst line\r\nsecond\r\n^Z\r\n" + COPIED % 1 + "\r\nC>", r.text)
        self.assertEqual(self.read("WORK/typed.dat"), b"first line\r\nsecond\r\n")
        self.assertEqual(self.read("WORK/done.dat"), b"alpha\r\n")

    def test_binary_data_over_several_blocks(self):
        self.write("WORK/ONE.BIN", BINARY)
        self.write("WORK/TWO.BIN", BINARY[::-1])
        outs = self.copy_outputs([
            "copy one.bin d:",
            "copy one.bin+two.bin both.bin",
            # Without DOS memory: the buffer on the back door's stack, then,
            # with the memory held by a resident program, on the main stack.
            "c:\\sh_backdoor -k copy two.bin back.bin",
            "c:\\sh_hog",
            "copy one.bin+two.bin stack.bin",
        ])
        self.assertEqual(outs, ["ONE.BIN\r\n" + COPIED % 1, "ONE.BIN\r\nTWO.BIN\r\n" + COPIED % 1,
                                "TWO.BIN\r\n" + COPIED % 1 + "\r\nback, registers kept\r\n", "",
                                "ONE.BIN\r\nTWO.BIN\r\n" + COPIED % 1])
        self.assertEqual(self.other_file("ONE.BIN"), BINARY)
        self.assertEqual(self.read("WORK/both.bin"), BINARY + BINARY[::-1])
        self.assertEqual(self.read("WORK/back.bin"), BINARY[::-1])
        self.assertEqual(self.read("WORK/stack.bin"), BINARY + BINARY[::-1])

    def test_full_drive(self):
        # D: holds 20000 bytes of new data. A destination that does not fit
        # whole is deleted and not counted, and the command ends there; what
        # was copied before stays, and the space of the deleted file is free
        # again.
        self.write("WORK/SMALL.TXT", b"s" * 100)
        self.write("WORK/A1.BIN", BINARY[:5000])
        self.write("WORK/BIG.BIN", BINARY[:30000])
        self.write("WORK/MID.DAT", BINARY[:14000])
        outs = self.copy_outputs([
            "copy small.txt d:",
            "copy big.bin d:",
            "copy small.txt+big.bin d:joined.dat",
            "copy *.bin d:",
            "copy mid.dat d:",
        ], options=("--free", "D=20000"))
        self.assertEqual(outs, [
            "SMALL.TXT\r\n" + COPIED % 1,
            "BIG.BIN\r\ninsufficient disk space\r\n",
            "SMALL.TXT\r\nBIG.BIN\r\ninsufficient disk space\r\n",
            "A1.BIN\r\nBIG.BIN\r\ninsufficient disk space\r\n",
            "MID.DAT\r\n" + COPIED % 1,
        ])
        self.assertEqual(sorted(os.listdir(self.other)), ["A1.BIN", "MID.DAT", "SMALL.TXT"])
        self.assertEqual(self.other_file("A1.BIN"), BINARY[:5000])
        self.assertEqual(self.other_file("MID.DAT"), BINARY[:14000])

    def test_handles_of_devices_are_given_back(self):
        # Each COPY closes the handles it opened, devices among them, also
        # when Ctrl-C abandons it; afterwards COPY, a redirection and a
        # program still have handles to work with.
        lines = ["copy nul e%02d.dat" % i for i in range(30)]
        lines += ["copy con c%d.dat" % i for i in range(3)]
        keys = "".join(line + "\r" for line in lines[:30])
        keys += "".join(line + "\rtext\r\x1a\r" for line in lines[30:])
        keys += "".join("copy con abandoned.dat\rpart\r\x03" for _ in range(20))
        keys += "copy a.txt last.dat > out.lst\rc:\\hello\r"
        r = self.run_dos("C:\\SHELL.COM", keys=keys, options=("--cwd", "C:\\WORK"))
        self.assertEqual(r.status, 3, r.err)
        self.assertEqual(r.text.count(COPIED % 1), 33)
        self.assertTrue(r.text.endswith("C>c:\\hello\r\nhello from keldo\r\ntail=[]\r\n\r\nC>"), r.text[-300:])
        self.assertEqual(self.read("WORK/last.dat"), b"alpha\r\n")
        self.assertEqual(self.read("WORK/out.lst"), b"A.TXT\r\n" + (COPIED % 1).encode())
        self.assertEqual(self.read("WORK/c2.dat"), b"text\r\n")
        self.assertEqual(self.read("WORK/e29.dat"), b"")


@unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
class DestinationTest(ShellTest):
    """The same lines typed on D:, a folder and a FAT image that hold the
    same files (put on the image in this order, which is its directory's)."""
    FILES = [("X.DAT", b"xx"), ("Y.DAT", b"yy"), ("Z.DAT", b"zz"), ("Long Source.dat", b"long"),
             ("E.DAT", b""), ("Keep Me.txt", b"keep"), ("OLD.TXT", b"old")]

    def on_both(self, lines):
        """For the folder and then the image: what each line printed, and
        what D: holds afterwards."""
        folder = self.path("folder")
        os.mkdir(folder)
        for name, data in self.FILES:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        image = make_image(self.path("d.img"), 1440)
        for name, data in self.FILES:
            ref.put(image, data, name)
        results = []
        for drive, held in ((("--drive", "D=" + folder), lambda: self.tree(folder)),
                            (("--disk", "D=" + image), lambda: on_fat.image_tree(image))):
            outs = self.outputs(lines, options=("--cwd", "D:\\", *drive), prompt="D>")
            results.append((outs, held()))
        status, report = ref.fsck(image)
        self.assertEqual(status, 0, report)
        return results

    def test_names_as_typed(self):
        # A new destination is named as typed, only its directory made full;
        # an existing one keeps its name, whatever case it was typed in.
        cases = [
            ('copy x.dat "My Notes.txt"', "X.DAT\r\n" + COPIED % 1),
            ("copy x.dat lower.txt", "X.DAT\r\n" + COPIED % 1),
            ('copy y.dat "keep me.txt"', "Y.DAT\r\n" + COPIED % 1),
            ("copy y.dat old.txt", "Y.DAT\r\n" + COPIED % 1),
            ("md Sub", ""),
            ("copy x.dat sub\\Mixed.Case.Name", "X.DAT\r\n" + COPIED % 1),
            ("copy z.dat sub\\..\\Up.Txt", "Z.DAT\r\n" + COPIED % 1),
        ]
        held = {name: data for name, data in self.FILES}
        held.update({"My Notes.txt": b"xx", "lower.txt": b"xx", "Keep Me.txt": b"yy", "OLD.TXT": b"yy",
                     "Sub/": None, "Sub/Mixed.Case.Name": b"xx", "Up.Txt": b"zz"})
        for kind, (outs, tree) in zip(("folder", "image"), self.on_both([line for line, _ in cases])):
            with self.subTest(drive=kind):
                self.assertEqual(outs, [out for _, out in cases])
                self.assertEqual(tree, held)

    def test_sources_are_never_destroyed(self):
        # A source after the first that is the destination is found before
        # anything is made: every file stays as it was.
        cases = [
            ("copy x.dat+y.dat y.dat", LOST),
            ("copy x.dat+y.dat+z.dat z.dat", LOST),
            ("copy x.dat + y.dat + z.dat y.dat", LOST),
            ("copy y.dat+x.dat y.dat", OVER),                     # the first source: over itself
            ("copy x.dat y.dat y.dat", LOST),                     # the second alone, over the first's copy
            ("copy *.dat z.dat", LOST),                           # a later match
            ('copy x.dat+longso~1.dat "long source.dat"', LOST),  # under its other name
            ("copy x.dat+e.dat e.dat", LOST),                     # empty: by its path
            # Made by this COPY, then matched: not read while it grows.
            ("copy x.dat+n*.dat new.dat", "X.DAT\r\n" + LOST),
        ]
        held = {name: data for name, data in self.FILES}
        held["new.dat"] = b"xx"
        for kind, (outs, tree) in zip(("folder", "image"), self.on_both([line for line, _ in cases])):
            with self.subTest(drive=kind):
                self.assertEqual(outs, [out for _, out in cases])
                self.assertEqual(tree, held)

    def test_two_empty_files_on_a_fat_image(self):
        # Empty files made in the same two seconds have equal identities on
        # FAT (start cluster 0, the same time word): they are copied all the same.
        image = make_image(self.path("d.img"), 1440)
        outs = self.outputs(["copy nul e1.dat", "copy nul e2.dat", "md sub", "cd sub", "copy ..\\*.dat",
                             "copy e1.dat e2.dat"],
                            options=("--cwd", "D:\\", "--disk", "D=" + image, "--clock", on_fat.CLOCK), prompt="D>")
        self.assertEqual(outs, [COPIED % 1, COPIED % 1, "", "", "e1.dat\r\ne2.dat\r\n" + COPIED % 2,
                                "e1.dat\r\n" + COPIED % 1])
        entries = ref.listing(image)
        self.assertEqual(entries["E1.DAT"].stamp, entries["E2.DAT"].stamp)
        self.assertEqual(on_fat.image_tree(image), {"e1.dat": b"", "e2.dat": b"", "sub/": None,
                                                    "sub/e1.dat": b"", "sub/e2.dat": b""})


if __name__ == "__main__":
    unittest.main()
