"""Disk image drives on keldo-pc: the drive parameter block (AH=32h), the
block device driver reached through it, IOCTL 4408h/4409h with the fixed,
remote and faulty flags, and the BIOS disk services (INT 13h)."""
import os
import re
import unittest
from disk_images import DISKETTES, SECTOR, geometry, make_image, patch, read_sector
from keldo import DriveTest


def dump(data):
    """Bytes as the probe prints them: hex, 32 bytes a line."""
    h = data.hex().upper()
    return "".join(h[i:i + 64] + "\r\n" for i in range(0, len(h), 64))


class DiskTest(DriveTest):
    programs = ("disk_probe",)

    def image(self, name="a.img", kb=1440, **kw):
        return make_image(self.path(name), kb, **kw)

    def probe(self, *tail, disks=(), options=()):
        opts = list(options)
        for d in disks:
            opts += ["--disk", d]
        r = self.run_dos("C:\\DISK_PROBE.COM", *tail, options=opts)
        self.assertEqual(r.status, 0, r.err)
        return r.text


def expected_dpb(img, drive):
    """The fields of drive's parameter block as DOS derives them from the image's record."""
    g = geometry(read_sector(img, 0))
    root = g["reserved"] + g["fats"] * g["sectors_per_fat"]
    data = root + (g["root_entries"] * 32 + 511) // 512
    total = g["total16"] or g["total32"]
    spc = g["sectors_per_cluster"]
    return {"drive": drive, "unit": drive, "bps": 512, "spc-1": spc - 1,
            "shift": spc.bit_length() - 1, "res": g["reserved"], "fats": g["fats"],
            "root": g["root_entries"], "data": data, "maxclus": (total - data) // spc + 1,
            "spf": g["sectors_per_fat"], "dir": root, "media": g["media"],
            "attr": 0x0802, "units": 26}


def fields(text):
    return {k: int(v, 16) for k, v in re.findall(r"(\S+)=([0-9A-F]+)", text)}


class DriveParameterBlockTest(DiskTest):
    def test_formats(self):
        for fmt, kb in list(DISKETTES.items()) + [("40M FAT16", 40000)]:
            with self.subTest(fmt):
                img = self.image(kb=kb, fat=16 if kb > 2880 else 12)
                out = fields(self.probe("dpb", "a", disks=["A=" + img]))
                expect = expected_dpb(img, 0)
                self.assertEqual({k: out[k] for k in expect}, expect)

    def test_chain_is_filled_at_start(self):
        # Walked from the list of lists with no AH=32h before: every block
        # already holds its medium's values, in drive order, not yet accessed.
        a, b, d = self.image("a.img"), self.image("b.img", kb=720), self.image("d.img", kb=40000, fat=16)
        blank = self.write("blank.img", bytes(368640))
        out = self.probe("chain", disks=["A=" + a, "B=" + b, "D=" + d, "E=" + blank])
        blocks = out.split("dpb ")[1:]
        self.assertTrue(out.endswith("end\r\n"), out)
        self.assertEqual(len(blocks), 4, out)
        for block, (img, drive) in zip(blocks[:3], [(a, 0), (b, 1), (d, 3)]):
            got, expect = fields(block), expected_dpb(img, drive)
            self.assertEqual({k: got[k] for k in expect}, expect)
            self.assertEqual(got["accessed"], 0xFF)
        # No FAT volume on E:: only its drive, unit and driver are known.
        got = fields(blocks[3])
        self.assertEqual((got["drive"], got["unit"], got["attr"], got["bps"], got["accessed"]),
                         (4, 4, 0x0802, 0, 0xFF))

    def test_144_diskette_layout(self):
        # Root directory at 19, 14 sectors long, cluster 2 at sector 33.
        out = self.probe("dpb", "a", disks=["A=" + self.image()])
        self.assertIn(" dir=0013 ", out)
        self.assertIn(" data=0021 ", out)

    def test_not_a_block_device(self):
        img = self.image()
        blank = self.write("blank.img", bytes(1474560))
        for tail, disks in [(("dpb", "c"), ["A=" + img]),          # folder drive
                            (("dpb", "q"), ["A=" + img]),          # no drive
                            (("dpb", "a"), ["A=" + blank]),        # no FAT volume on it
                            (("dpb", "b"), ["B=" + img + ",remote"])]:
            with self.subTest(tail=tail, disks=disks):
                self.assertEqual(self.probe(*tail, disks=disks), "dpb none\r\n")

    def test_letter_given_twice_keeps_a_drive(self):
        a, b = self.image("a.img"), self.image("b.img", kb=720)
        out = self.probe("dpb", "a", disks=["A=" + a, "A=" + b])
        self.assertIn("media=F0", out)   # the first diskette is in the drive


class DriverTest(DiskTest):
    def test_read_matches_image(self):
        img = self.image()
        with open(img, "rb") as f:
            raw = f.read()
        cases = [("0", "1", []), ("13", "2", []), ("B3F", "1", []), ("21", "3", ["32"])]
        for start, count, extra in cases:
            with self.subTest(start=start, count=count, big=bool(extra)):
                s, n = int(start, 16), int(count, 16)
                out = self.probe("read", "a", start, count, *extra, disks=["A=" + img])
                self.assertEqual(out, "status=0100 count=%04X\r\n" % n + dump(raw[s * SECTOR:(s + n) * SECTOR]))

    def test_write_changes_only_its_sectors(self):
        img = self.image()
        with open(img, "rb") as f:
            before = f.read()
        for start, count, byte, extra in [("21", "2", "41", []), ("B3E", "1", "7E", ["32"])]:
            out = self.probe("write", "a", start, count, byte, *extra, disks=["A=" + img])
            self.assertEqual(out, "status=0100 count=%04X\r\n" % int(count, 16))
        with open(img, "rb") as f:
            after = f.read()
        expect = bytearray(before)
        expect[0x21 * SECTOR:0x22 * SECTOR] = b"\x41" * SECTOR
        expect[0x22 * SECTOR:0x23 * SECTOR] = b"\x42" * SECTOR
        expect[0xB3E * SECTOR:0xB3F * SECTOR] = b"\x7E" * SECTOR
        self.assertEqual(after, bytes(expect))

    def test_beyond_the_image(self):
        img = self.image()   # 2880 sectors: the last is B3Fh
        cases = [(("read", "a", "B40", "1"), "status=8108 count=0000\r\n"),
                 (("read", "a", "B3F", "2"), "status=8108 count=0001\r\n"),
                 (("write", "a", "B3F", "3", "55"), "status=8108 count=0001\r\n"),
                 (("read", "a", "10000", "1", "32"), "status=8108 count=0000\r\n")]
        for tail, expect in cases:
            with self.subTest(tail=tail):
                self.assertEqual(self.probe(*tail, disks=["A=" + img]).split("\r\n")[0] + "\r\n", expect)

    def test_other_requests(self):
        img = self.image()
        cases = [(("request", "a", "1"), ["A=" + img], "status=0100 count=0000\r\nbyte0E=01\r\n"),   # media not changed
                 (("request", "a", "F"), ["A=" + img], "status=0100 count=0000\r\nbyte0E=00\r\n"),   # removable
                 (("request", "a", "F"), ["A=" + img + ",fixed"], "status=0300 count=0000\r\nbyte0E=00\r\n"),
                 (("request", "a", "3"), ["A=" + img], "status=8103 count=0000\r\nbyte0E=00\r\n"),   # unknown command
                 # A failed transfer leaves the count of sectors done: none.
                 (("read", "c", "0", "1"), ["A=" + img], "status=8101 count=0000\r\n"),               # unknown unit
                 (("read", "a", "0", "1"), ["A=" + img + ",faulty"], "status=8102 count=0000\r\n"),
                 # A faulty drive still tells whether it is removable; its medium stays out of reach.
                 (("request", "a", "F"), ["A=" + img + ",faulty"], "status=0100 count=0000\r\nbyte0E=00\r\n"),
                 (("request", "a", "F"), ["A=" + img + ",faulty,fixed"], "status=0300 count=0000\r\nbyte0E=00\r\n"),
                 (("request", "a", "1"), ["A=" + img + ",faulty"], "status=8102 count=0000\r\nbyte0E=00\r\n")]
        for tail, disks, expect in cases:
            with self.subTest(tail=tail, disks=disks):
                self.assertEqual(self.probe(*tail, disks=disks), expect)

    def test_faulty_or_readonly_drive_writes_nothing(self):
        img = self.image()
        with open(img, "rb") as f:
            before = f.read()
        # Not ready, or write-protected (error 00h); either way no sector done.
        for flag, status in [(",faulty", "8102"), (",readonly", "8100")]:
            with self.subTest(flag):
                out = self.probe("write", "a", "0", "1", "00", disks=["A=" + img + flag])
                self.assertEqual(out, "status=%s count=0000\r\n" % status)
                with open(img, "rb") as f:
                    self.assertEqual(f.read(), before)

    def test_readonly_drive_reads(self):
        img = self.image()
        out = self.probe("read", "a", "0", "1", disks=["A=" + img + ",readonly"])
        self.assertEqual(out, "status=0100 count=0001\r\n" + dump(read_sector(img, 0)))


class IoctlTest(DiskTest):
    def test_flags(self):
        img = self.image()
        cases = [("", "4408 cf=0 ax=0000\r\n4409 cf=0 dx=0802\r\n"),
                 (",fixed", "4408 cf=0 ax=0001\r\n4409 cf=0 dx=0802\r\n"),
                 # A network drive fails 4408h with error 1, as DOS does.
                 (",remote", "4408 cf=1 ax=0001\r\n4409 cf=0 dx=1000\r\n"),
                 (",faulty", "4408 cf=0 ax=0000\r\n4409 cf=0 dx=0802\r\n"),
                 (",fixed,remote", "4408 cf=1 ax=0001\r\n4409 cf=0 dx=1000\r\n")]
        for flags, expect in cases:
            with self.subTest(flags=flags):
                self.assertEqual(self.probe("ioctl", "b", disks=["B=" + img + flags]), expect)

    def test_default_drive(self):
        img = self.image()
        out = self.probe("ioctl", "@", disks=["A=" + img + ",fixed"], options=["--cwd", "A:\\"])
        self.assertTrue(out.startswith("4408 cf=0 ax=0001"), out)


class BiosDiskTest(DiskTest):
    def bios(self, *args, disks):
        return self.probe("bios", *args, disks=disks)

    def test_read_by_chs(self):
        img = self.image()
        with open(img, "rb") as f:
            raw = f.read()
        # (cylinder, head, sector, count) -> LBA = (c * 2 + h) * 18 + s - 1
        for c, h, s, n in [(0, 0, 1, 1), (0, 1, 1, 2), (1, 0, 18, 1), (79, 1, 18, 1), (2, 1, 17, 3)]:
            with self.subTest(chs=(c, h, s, n)):
                lba = (c * 2 + h) * 18 + s - 1
                out = self.bios("2", "0", "%X" % c, "%X" % h, "%X" % s, "%X" % n, disks=["A=" + img])
                self.assertEqual(out, "cf=0 ax=%04X\r\n" % n + dump(raw[lba * SECTOR:(lba + n) * SECTOR]))

    def test_errors(self):
        img = self.image()
        cases = [(("2", "0", "50", "0", "1", "1"), ["A=" + img], "cf=1 ax=0400"),   # cylinder 80: beyond
                 (("2", "0", "4F", "1", "12", "2"), ["A=" + img], "cf=1 ax=0401"),  # runs off the end
                 (("2", "0", "0", "0", "13", "1"), ["A=" + img], "cf=1 ax=0400"),   # sector 19: not found
                 (("2", "0", "0", "2", "1", "1"), ["A=" + img], "cf=1 ax=0400"),    # head 2
                 (("3", "0", "0", "0", "13", "1", "E5"), ["A=" + img], "cf=1 ax=0400"),
                 (("3", "0", "0", "2", "1", "1", "E5"), ["A=" + img], "cf=1 ax=0400"),
                 (("2", "0", "0", "0", "0", "1"), ["A=" + img], "cf=1 ax=0100"),    # sector 0
                 (("2", "0", "0", "0", "1", "0"), ["A=" + img], "cf=1 ax=0100"),    # no sectors
                 (("2", "1", "0", "0", "1", "1"), ["A=" + img], "cf=1 ax=8000"),    # no diskette in B:
                 (("2", "0", "0", "0", "1", "1"), ["A=" + img + ",faulty"], "cf=1 ax=8000"),
                 (("0", "0", "0", "0", "0", "0"), ["A=" + img + ",faulty"], "cf=1 ax=8000"),
                 (("0", "0", "0", "0", "0", "0"), ["A=" + img], "cf=0 ax=0000"),
                 (("2", "0", "0", "0", "1", "1", "0", "2000:FF00"), ["A=" + img], "cf=1 ax=0900"),   # 64 KB boundary
                 (("3", "0", "0", "0", "1", "1", "E5"), ["A=" + img + ",readonly"], "cf=1 ax=0300"),  # write-protected
                 (("2", "0", "0", "0", "1", "1"), ["A=" + img + ",readonly"], "cf=0 ax=0001"),
                 (("5", "0", "0", "0", "1", "1"), ["A=" + img], "cf=1 ax=0101")]    # format: not offered
        for args, disks, expect in cases:
            with self.subTest(args=args, disks=disks):
                self.assertEqual(self.bios(*args, disks=disks).split("\r\n")[0], expect)

    def test_write(self):
        img = self.image()
        with open(img, "rb") as f:
            before = bytearray(f.read())
        out = self.bios("3", "1", "1", "1", "2", "2", "E5", disks=["B=" + img])
        self.assertEqual(out, "cf=0 ax=0002\r\n")
        lba = (1 * 2 + 1) * 18 + 1
        before[lba * SECTOR:(lba + 2) * SECTOR] = b"\xE5" * (2 * SECTOR)
        with open(img, "rb") as f:
            self.assertEqual(f.read(), bytes(before))

    def test_parameters(self):
        # BL type, CX = last cylinder and sectors per track, DH = last head.
        types = {"360K": (1, 39, 9), "720K": (3, 79, 9), "1.44M": (4, 79, 18), "2.88M": (6, 79, 36)}
        for fmt, (kind, cyl, spt) in types.items():
            with self.subTest(fmt):
                img = self.image(kb=DISKETTES[fmt])
                out = self.bios("8", "0", "0", "0", "0", "0", disks=["A=" + img])
                self.assertEqual(out, "cf=0 ax=0000 bx=%04X cx=%02X%02X dx=0101 es:di=F000:0800 spt=12\r\n"
                                 % (kind, cyl, spt))

    def test_two_diskette_drives(self):
        a, b = self.image("a.img"), self.image("b.img", kb=720)
        out = self.bios("8", "1", "0", "0", "0", "0", disks=["A=" + a, "B=" + b])
        self.assertTrue(out.startswith("cf=0 ax=0000 bx=0003 cx=4F09 dx=0102 "), out)
        with open(b, "rb") as f:
            sector0 = f.read(SECTOR)
        out = self.bios("2", "1", "0", "0", "1", "1", disks=["A=" + a, "B=" + b])
        self.assertEqual(out, "cf=0 ax=0001\r\n" + dump(sector0))


class DefaultDriveTest(unittest.TestCase):
    def test_current_folder_is_c_beside_images(self):
        # With image drives but no folder drive, C: is still the current folder.
        import shutil
        import tempfile
        from keldo import keldo, program
        folder = tempfile.mkdtemp(prefix="keldo-cwd-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(program("hello"), os.path.join(folder, "HELLO.COM"))
        img = make_image(os.path.join(folder, "a.img"), 1440)
        r = keldo(["--disk", "A=" + img, "C:\\HELLO.COM", "5"], cwd=folder)
        self.assertEqual((r.status, r.text), (5, "hello from keldo\r\ntail=[5]\r\n"), r.err)


if __name__ == "__main__":
    unittest.main()
