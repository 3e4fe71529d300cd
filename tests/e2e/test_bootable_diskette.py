"""A bootable Keldo diskette made inside Keldo: on a blank diskette image
made by mkfs.fat, the shell copies the two kernel files (the test kernel
of tests/programs) in the order the boot sector needs, kld_boot writes the
boot sector, DIR lists the diskette; then a real PC BIOS, qemu-system-i386,
boots it and the test kernel reports what it was handed."""
import os
import shutil
import unittest
import fat_referee as ref
from boot_disks import KERNEL, QEMU, expected_report, qemu_boot
from disk_images import make_image, tools_present
from fs_script import FsTest
from keldo import program
from shell_session import ShellTest

NEEDED = tools_present() and shutil.which(QEMU)


def check_bootable(test, image):
    """fsck.fat finds the diskette whole, its root starts with the two
    kernel files, and qemu boots it into the test kernel."""
    status, report = ref.fsck(image)
    test.assertEqual(status, 0, report)
    # The boot sector wants the two files at the head of the root directory.
    with open(image, "rb") as f:
        f.seek(19 * 512)
        root = f.read(64)
    test.assertEqual((root[:11], root[32:43]), (b"KELDOBIOSYS", b"KELDO   SYS"))
    status, text = qemu_boot(image, os.path.dirname(image))
    test.assertEqual((status, text), (1, expected_report(image)[0]))


@unittest.skipUnless(NEEDED, "mkfs.fat, mtools and qemu are needed")
class BootableDisketteTest(ShellTest):
    programs = ("shell", "kld_boot")

    def test_made_with_the_shell_boots_on_qemu(self):
        shutil.copy(KERNEL, self.path("KELDOBIO.SYS"))
        self.write("KELDO.SYS", "the second kernel file\r\n")
        image = make_image(self.path("keldo.img"), 1440)
        outs = self.outputs(["copy C:\\KELDOBIO.SYS A:\\", "copy C:\\KELDO.SYS A:\\", "kld_boot -1 -s a:", "dir a:"],
                            options=["--disk", "A=" + image])
        self.assertEqual(outs[:2], [name + "\r\n        1 file(s) copied\r\n" for name in ("KELDOBIO.SYS", "KELDO.SYS")])
        # DIR lists the two files in the order they were copied, with their sizes.
        listed = [line.split()[2:3] + line.split()[-1:] for line in outs[3].split("\r\n") if line.endswith(".SYS")]
        self.assertEqual(listed, [["{:,}".format(os.path.getsize(KERNEL)), "KELDOBIO.SYS"], ["24", "KELDO.SYS"]])
        check_bootable(self, image)


@unittest.skipUnless(NEEDED, "mkfs.fat, mtools and qemu are needed")
class FileServicesMakeItTest(FsTest):
    """The same diskette made by a program of file service calls, which
    does not need the shell's COPY."""

    def test_made_by_a_program_boots_on_qemu(self):
        shutil.copy(KERNEL, self.path("KELDOBIO.SYS"))
        self.write("KELDO.SYS", "the second kernel file\r\n")
        shutil.copy(program("kld_boot"), self.path("KLD_BOOT.COM"))
        image = make_image(self.path("keldo.img"), 1440)
        lines = self.script("copy C:\\KELDOBIO.SYS A:\\KELDOBIO.SYS\ncopy C:\\KELDO.SYS A:\\KELDO.SYS\n"
                            'exec "-1 -s a:" C:\\KLD_BOOT.COM\nrc\n', options=["--disk", "A=" + image])
        self.assertEqual(lines[:2], ["ok %08X" % os.path.getsize(KERNEL), "ok 00000018"])
        self.assertEqual(lines[-1], "ok 0000 0000 0000 0000")
        check_bootable(self, image)


if __name__ == "__main__":
    unittest.main()
