"""The image kld_boot writes, booted by a real PC BIOS: qemu-system-i386,
headless, the test kernel reporting on the debug console port E9h and
leaving through the debug exit device. The report must equal the one on
keldo-pc. qemu comes with scripts/setup: without it this test fails."""
import os
import shutil
import tempfile
import unittest
from boot_disks import QEMU, expected_report, make_bootable, qemu_boot
from disk_images import DISKETTES
from keldo import keldo


class QemuBootTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="keldo-qemu-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_qemu_is_installed(self):
        self.assertIsNotNone(shutil.which(QEMU), "scripts/setup installs qemu-system-x86")

    def test_diskettes_boot_on_a_pc_bios(self):
        self.assertIsNotNone(shutil.which(QEMU), "scripts/setup installs qemu-system-x86")
        for name, kb in DISKETTES.items():
            with self.subTest(name):
                img = make_bootable(os.path.join(self.dir, "boot.img"), kb)
                report, _ = expected_report(img)
                status, text = qemu_boot(img, self.dir)
                # The debug exit device ends qemu with status (0 << 1) | 1.
                self.assertEqual((status, text), (1, report))
                self.assertEqual(keldo(["--boot", img]).text, report)


if __name__ == "__main__":
    unittest.main()
