"""The Keldo boot sector, written by kld_boot, booted on keldo-pc: the kernel
is loaded to 0070:0000h with the registers of the hand-off; a wrong or
missing kernel file and a failing read give the message, wait for a key and
restart the bootstrap."""
import os
import struct
import tempfile
import shutil
import unittest
from boot_disks import DISK_ERROR, KERNEL, expected_report, make_bootable
from disk_images import DISKETTES, SECTOR, geometry, patch, read_sector
from keldo import BUILD, keldo

FORMATS = [(name, kb, 12) for name, kb in DISKETTES.items()] + [("40M, 16-bit count 0", 40000, 16)]


class LayoutTest(unittest.TestCase):
    def test_sector_layout(self):
        with open(os.path.join(BUILD, "boot_sector.bin"), "rb") as f:
            s = f.read()
        self.assertEqual(len(s), 512)
        fields = [(0x00, b"\xEB\x3C\x90"), (0x03, b"Keldo6.0"), (0x0B, bytes(25)), (0x24, b"\x00\x00\x29"),
                  (0x27, bytes(4)), (0x2B, b"NO NAME    "), (0x36, b"FAT12   "),
                  (0x17A, b"KELDOBIOSYS"), (0x185, b"KELDO   SYS"),
                  (0x190, b"Not an Keldo system disk or disk error\r\nPress any key to continue...\r\n\x00"),
                  (0x1D7, bytes(0x1FE - 0x1D7)), (0x1FE, b"\x55\xAA")]
        for offset, data in fields:
            with self.subTest(offset=hex(offset)):
                self.assertEqual(s[offset:offset + len(data)], data)

    def test_kld_boot_carries_it_at_7c00(self):
        with open(os.path.join(BUILD, "boot_sector.bin"), "rb") as f:
            sector = f.read()
        with open(os.path.join(BUILD, "kld_boot.com"), "rb") as f:
            com = f.read()
        # A .COM is loaded at offset 100h of its segment.
        self.assertEqual(com[0x7C00 - 0x100:0x7E00 - 0x100], sector)


class BootTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="keldo-boot-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def boot(self, image, keys=None, trace=()):
        args = []
        for t in trace:
            args += ["--trace-jump", t]
        return keldo(args + ["--boot", image], keys=keys)

    def test_kernel_gets_the_hand_off(self):
        for name, kb, fat in FORMATS:
            with self.subTest(name):
                img = make_bootable(os.path.join(self.dir, "boot.img"), kb, fat)
                report, trace = expected_report(img)
                r = self.boot(img, trace=["0000:7C00", "0070:0000"])
                self.assertEqual((r.status, r.text), (0, report), r.err)
                # The BIOS enters with DL = 0 at 0000:7C00h; the kernel gets the hand-off.
                self.assertIn("reached 0000:7C00\nAX=0000 BX=0000 CX=0000 DX=0000 ", r.err)
                self.assertIn("reached 0070:0000\n" + trace, r.err)

    def test_volume_after_hidden_sectors(self):
        # A disk whose volume begins after hidden sectors, its boot sector
        # also at sector 0 where the BIOS loads it: the root directory lies
        # at hidden + reserved + FATs; from 65536 on its high word is AX.
        for hidden, ax in [(63, "0000"), (70000, "0001")]:
            with self.subTest(hidden=hidden):
                vol = make_bootable(os.path.join(self.dir, "volume.img"), 16384, fat=16,
                                    extra=("-g", "255/63", "-h", str(hidden)))
                with open(vol, "rb") as f:
                    volume = f.read()
                disk = os.path.join(self.dir, "disk.img")
                with open(disk, "wb") as f:
                    f.write(volume[:SECTOR])
                    f.seek(hidden * SECTOR)
                    f.write(volume)
                report, trace = expected_report(disk)
                self.assertTrue(trace.startswith("AX=" + ax), trace)
                r = self.boot(disk, trace=["0070:0000"])
                self.assertEqual((r.status, r.text), (0, report), r.err)
                self.assertIn("reached 0070:0000\n" + trace, r.err)

    def test_144_diskette_values(self):
        img = make_bootable(os.path.join(self.dir, "boot.img"), 1440)
        report, _ = expected_report(img)
        # Root directory at sector 19 (BX), media F0h (CH), three sectors from 33.
        self.assertTrue(report.startswith("kernel AX=0000 BX=0013 CX=F012 "), report)

    def test_boot_failures(self):
        def wrong_order(p):
            return make_bootable(p, 1440, files=("KELDO.SYS", "KELDOBIO.SYS"))

        def other_first(p):
            return make_bootable(p, 1440, files=("README.TXT", "KELDOBIO.SYS", "KELDO.SYS"))

        def second_missing(p):
            return make_bootable(p, 1440, files=("KELDOBIO.SYS",))

        def empty(p):
            return make_bootable(p, 1440, files=())

        def roomy_disk(p, kernel=KERNEL):
            # A 32 MB volume of 1-sector clusters on a 40 MB disk: the sector
            # a cluster below 2 would give, about 65536 sectors on, exists.
            make_bootable(p, 32768, fat=16, extra=("-s", "1"), kernel=kernel)
            os.truncate(p, 40 * 1024 * 1024)
            g = geometry(read_sector(p, 0))
            return (g["reserved"] + g["fats"] * g["sectors_per_fat"]) * SECTOR + 0x1A

        def empty_kernel(p):
            # An empty file has no cluster: its entry holds cluster 0.
            empty = os.path.join(self.dir, "empty")
            open(empty, "wb").close()
            entry = roomy_disk(p, kernel=empty)
            with open(p, "rb") as f:
                f.seek(entry)
                self.assertEqual(f.read(2), b"\0\0")
            return p

        def kernel_at_cluster_1(p):
            patch(p, roomy_disk(p), struct.pack("<H", 1))
            return p

        def kernel_beyond_disk(p):
            # Cluster 3000: a sector CHS reaches, but the diskette has not.
            make_bootable(p, 1440)
            patch(p, 19 * SECTOR + 0x1A, struct.pack("<H", 3000))
            return p

        def kernel_beyond_chs(p):
            # Cluster FFF0h: cylinder 1820, beyond what CHS addresses.
            make_bootable(p, 1440)
            patch(p, 19 * SECTOR + 0x1A, struct.pack("<H", 0xFFF0))
            return p

        def root_beyond_16_bit_tracks(p):
            make_bootable(p, 1440)
            patch(p, 0x1C, struct.pack("<I", 0x7FFF0000))   # hidden sectors
            return p

        def no_heads(p):
            make_bootable(p, 1440)
            patch(p, 0x1A, struct.pack("<H", 0))
            return p

        def no_sectors_per_track(p):
            make_bootable(p, 1440)
            patch(p, 0x18, struct.pack("<H", 0))
            return p

        cases = [wrong_order, other_first, second_missing, empty, empty_kernel, kernel_at_cluster_1,
                 kernel_beyond_disk,
                 kernel_beyond_chs, root_beyond_16_bit_tracks, no_heads, no_sectors_per_track]
        for make in cases:
            with self.subTest(make.__name__):
                img = make(os.path.join(self.dir, make.__name__ + ".img"))
                r = self.boot(img, keys="x")
                self.assertEqual((r.status, r.text), (5, DISK_ERROR), r.err)
                self.assertIn("keldo-pc: bootstrap", r.err)
                self.assertNotIn("fault", r.err)
                # The message waits for a key before the bootstrap.
                r = self.boot(img, keys="")
                self.assertEqual((r.status, r.text), (3, DISK_ERROR), r.err)


if __name__ == "__main__":
    unittest.main()
