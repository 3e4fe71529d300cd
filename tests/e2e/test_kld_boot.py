"""kld_boot on keldo-pc: the command line, the prompts and their keys, the
refused drives and their exit codes, the driver failing, and what the
diskette's sector 0 holds afterwards."""
import os
import struct
import unittest
from disk_images import DISKETTES, SECTOR, make_image, read_sector
from keldo import BUILD, DriveTest

PRESS = "\r\n\r\nPress Space to write boot sector on disk %s. "
UPDATED = "\r\nDisk updated. "
ANOTHER = "\r\nDisk updated. Would you like to write another? "
ERROR = "\r\nDisk error or drive not ready. Try again? "
INVALID = "\r\nDrive is invalid. Cannot write boot sector. "
WELCOME = "\r\n\r\nKeldo Write Boot Sector Utility. \r\nUsage: kld_boot [drive]\r\n"
# Timer ticks at 10:00:00, the clock the runs start at.
CLOCK = "2024-01-01T10:00:00"
TICKS_AT_START = 36000 * 100 * 1193180 // 65536 // 100

with open(os.path.join(BUILD, "boot_sector.bin"), "rb") as f:
    BOOT_SECTOR = f.read()


def expected_sector(old, serial):
    s = bytearray(BOOT_SECTOR)
    s[0x0B:0x24] = old[0x0B:0x24]
    s[0x03:0x0B] = b"Keldo6.0"
    s[0x27:0x2B] = struct.pack("<I", serial)
    return bytes(s)


class KldBootTest(DriveTest):
    programs = ("kld_boot",)

    def image(self, name="a.img", kb=1440, **kw):
        return make_image(self.path(name), kb, **kw)

    def kld_boot(self, *tail, disks=(), keys=""):
        opts = ["--clock", CLOCK]
        for d in disks:
            opts += ["--disk", d]
        return self.run_dos("C:\\KLD_BOOT.COM", *tail, keys=keys, options=opts)

    def contents(self, path):
        with open(path, "rb") as f:
            return f.read()

    def assert_written(self, path, before):
        """Sector 0 is the Keldo sector over the old geometry; nothing else changed."""
        after = self.contents(path)
        self.assertEqual(len(after), len(before))
        self.assertEqual(after[SECTOR:], before[SECTOR:])
        serial = struct.unpack_from("<I", after, 0x27)[0]
        self.assertTrue(TICKS_AT_START <= serial <= TICKS_AT_START + 20, hex(serial))
        self.assertEqual(after[:SECTOR], expected_sector(before, serial))
        return serial


class FormatsTest(KldBootTest):
    def test_every_format_keeps_its_geometry(self):
        formats = [(name, kb, 12) for name, kb in DISKETTES.items()] + [("40M, 16-bit count 0", 40000, 16)]
        for name, kb, fat in formats:
            with self.subTest(name):
                img = self.image(kb=kb, fat=fat)
                before = self.contents(img)
                r = self.kld_boot("/s", disks=["A=" + img])
                self.assertEqual((r.status, r.text), (0, UPDATED))
                self.assert_written(img, before)

    def test_the_old_loader_label_and_serial_go(self):
        img = self.image(extra=["-n", "OLDLABEL"])
        before = self.contents(img)
        self.assertIn(b"OLDLABEL", before[:SECTOR])
        self.assertEqual(self.kld_boot("-S", "a:", disks=["A=" + img]).status, 0)
        after = self.contents(img)
        self.assertEqual(after[0x2B:0x36], b"NO NAME    ")
        self.assertEqual(after[0x36:0x3E], b"FAT12   ")
        self.assertNotEqual(after[0x27:0x2B], bytes.fromhex("CDAB3412"))


class CommandLineTest(KldBootTest):
    def test_drive_and_switches(self):
        # (tail, keys, transcript, drive written); A: and B: are diskettes.
        cases = [
            ((), " n", PRESS % "A" + ANOTHER, "a"),
            (("/1",), " ", PRESS % "A" + UPDATED, "a"),
            (("-1", "b"), "\r", PRESS % "B" + UPDATED, "b"),
            (("/s", "b"), "", UPDATED, "b"),
            (("/s", "B:"), "", UPDATED, "b"),
            (("/S", "1"), "", UPDATED, "b"),           # a digit is a drive number: 1 = B:
            (("/s", "0"), "", UPDATED, "a"),
            (("/x", "/s", "b"), "", UPDATED, "b"),     # an unknown switch does nothing
            (("/s", "?"), "", UPDATED, "a"),           # punctuation ends the line: A:
            (("/s", "_"), "", UPDATED, "a"),
            (("/s", "\tb"), "", UPDATED, "a"),       # a tab is no blank: it ends the line
            (("/s", "b", "/1"), "", UPDATED, "b"),     # nothing after the drive counts
            (("b", "/s"), " n", PRESS % "B" + ANOTHER, "b"),
        ]
        for tail, keys, transcript, drive in cases:
            with self.subTest(tail=tail):
                a, b = self.image("a.img"), self.image("b.img", kb=720)
                before = {"a": self.contents(a), "b": self.contents(b)}
                r = self.kld_boot(*tail, disks=["A=" + a, "B=" + b], keys=keys)
                self.assertEqual((r.status, r.text), (0, transcript))
                self.assert_written({"a": a, "b": b}[drive], before[drive])
                other = "b" if drive == "a" else "a"
                self.assertEqual(self.contents({"a": a, "b": b}[other]), before[other])

    def test_refused_drives(self):
        # (tail, disk flags, transcript); exit code 2, nothing written.
        cases = [
            (("x",), "", WELCOME + INVALID),           # no such drive
            (("{",), "", WELCOME + INVALID),           # above "z"
            (("/s", "~"), "", WELCOME + INVALID),
            (("/s", "a"), ",remote", WELCOME + INVALID),   # 4408h fails on a network drive
            (("/s", "a"), ",fixed", INVALID),
        ]
        for tail, flags, transcript in cases:
            with self.subTest(tail=tail, flags=flags):
                img = self.image()
                before = self.contents(img)
                r = self.kld_boot(*tail, disks=["A=" + img + flags])
                self.assertEqual((r.status, r.text), (2, transcript))
                self.assertEqual(self.contents(img), before)

    def test_folder_drive_is_refused(self):
        r = self.kld_boot("/s", "c")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.text.endswith(INVALID), r.text)


class PromptTest(KldBootTest):
    def test_first_prompt_keys(self):
        # Keys that only wait, then the key that decides.
        cases = [("y ", True), ("yq\r", True), ("n", False), ("N", False), ("\x03", False),
                 ("yxn", False), ("\x1b ", True)]
        for keys, writes in cases:
            with self.subTest(keys=keys):
                img = self.image()
                before = self.contents(img)
                r = self.kld_boot("/1", disks=["A=" + img], keys=keys)
                self.assertEqual((r.status, r.text), (0, PRESS % "A" + (UPDATED if writes else "")))
                if writes:
                    self.assert_written(img, before)
                else:
                    self.assertEqual(self.contents(img), before)

    def test_write_another(self):
        # Any key but n, N and Ctrl-C starts the next cycle with its prompt.
        for keys, cycles in [(" n", 1), (" N", 1), (" \x03", 1), (" y n", 2), ("\r\r\r\x03", 2),
                             (" x x n", 3)]:
            with self.subTest(keys=keys):
                img = self.image()
                before = self.contents(img)
                r = self.kld_boot(disks=["A=" + img], keys=keys)
                self.assertEqual((r.status, r.text), (0, (PRESS % "A" + ANOTHER) * cycles))
                self.assert_written(img, before)

    def test_silent_cycles_again_without_prompt(self):
        img = self.image()
        r = self.kld_boot("/s", disks=["A=" + img + ",faulty"], keys="yyn")
        self.assertEqual((r.status, r.text), (0, ERROR * 3))


class TwoDiskettesTest(KldBootTest):
    # --disk A= twice: the second diskette goes in while kld_boot waits for
    # the answer after writing the first.
    def test_each_keeps_its_own_geometry(self):
        first, second = self.image("first.img", kb=1440), self.image("second.img", kb=720)
        before = {first: self.contents(first), second: self.contents(second)}
        r = self.kld_boot(disks=["A=" + first, "A=" + second], keys=" y n")
        self.assertEqual((r.status, r.text), (0, (PRESS % "A" + ANOTHER) * 2))
        for img in (first, second):
            self.assert_written(img, before[img])
        self.assertNotEqual(self.contents(first)[0x0B:0x24], self.contents(second)[0x0B:0x24])

    def test_silent_one_shot_writes_only_the_first(self):
        first, second = self.image("first.img"), self.image("second.img", kb=360)
        before = self.contents(second)
        r = self.kld_boot("/s", disks=["A=" + first, "A=" + second])
        self.assertEqual((r.status, r.text), (0, UPDATED))
        self.assertEqual(self.contents(second), before)


class FailureTest(KldBootTest):
    def test_unusable_disks(self):
        # A failing driver, a write-protected disk (a good read, then the
        # write fails), a disk without a FAT volume, 1024-byte sectors.
        cases = [("faulty", lambda: self.image() + ",faulty"),
                 ("readonly", lambda: self.image() + ",readonly"),
                 ("blank", lambda: self.write("blank.img", bytes(1474560))),
                 ("1024-byte sectors", lambda: self.image(sector_size=1024))]
        for name, make in cases:
            with self.subTest(name):
                disk = make()
                img = disk.split(",")[0]
                before = self.contents(img)
                r = self.kld_boot("/1", disks=["A=" + disk], keys=" n")
                self.assertEqual((r.status, r.text), (0, PRESS % "A" + ERROR))
                self.assertEqual(self.contents(img), before)

    def test_try_again_shows_the_prompt(self):
        img = self.image()
        r = self.kld_boot(disks=["A=" + img + ",faulty"], keys=" y \x03")
        self.assertEqual((r.status, r.text), (0, (PRESS % "A" + ERROR) * 2))

    def test_out_of_keys_at_a_prompt(self):
        img = self.image()
        r = self.kld_boot(disks=["A=" + img])
        self.assertEqual(r.status, 3)
        self.assertEqual(r.text, PRESS % "A")


if __name__ == "__main__":
    unittest.main()
