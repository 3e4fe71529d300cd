"""The image kld_boot writes, booted by a real PC BIOS: qemu-system-i386,
headless, the test kernel reporting on the debug console port E9h and
leaving through the debug exit device. The report must equal the one on
keldo-pc. qemu comes with scripts/setup: without it this test fails."""
import os
import shutil
import subprocess
import tempfile
import unittest
from boot_disks import expected_report, make_bootable
from disk_images import DISKETTES
from keldo import keldo

QEMU = "qemu-system-i386"


class QemuBootTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="keldo-qemu-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def qemu_boot(self, image):
        log = os.path.join(self.dir, "debugcon.txt")
        if os.path.exists(log):
            os.remove(log)
        p = subprocess.run([QEMU, "-display", "none", "-nodefaults", "-machine", "pc", "-m", "4",
                            "-drive", "file=%s,format=raw,if=floppy,snapshot=on" % image,
                            "-boot", "a", "-no-reboot", "-debugcon", "file:" + log,
                            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        with open(log, "rb") as f:
            return p.returncode, f.read().decode("latin-1")

    def test_qemu_is_installed(self):
        self.assertIsNotNone(shutil.which(QEMU), "scripts/setup installs qemu-system-x86")

    def test_diskettes_boot_on_a_pc_bios(self):
        self.assertIsNotNone(shutil.which(QEMU), "scripts/setup installs qemu-system-x86")
        for name, kb in DISKETTES.items():
            with self.subTest(name):
                img = make_bootable(os.path.join(self.dir, "boot.img"), kb)
                report, _ = expected_report(img)
                status, text = self.qemu_boot(img)
                # The debug exit device ends qemu with status (0 << 1) | 1.
                self.assertEqual((status, text), (1, report))
                self.assertEqual(keldo(["--boot", img]).text, report)


if __name__ == "__main__":
    unittest.main()
