"""Scripts of file service calls (fs_script.py) on a FAT image as drive C:,
with fsck.fat and mtools (fat_referee.py) to check what DOS made."""
import os
import unittest
import fat_referee as ref
from disk_images import make_image, tools_present
from fs_script import FsTest

# The three FAT types as mkfs.fat makes them: (FAT bits, size in KB).
TYPES = {"FAT12": (12, 1440), "FAT16": (16, 20000), "FAT32": (32, 70000)}


def fnv(data):
    """The FNV-1a hash fs_run's sum prints."""
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def pattern(n):
    """What fs_run's fill writes: a to z over and over."""
    return bytes(97 + i % 1024 % 26 for i in range(n))


@unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
class FatTest(FsTest):
    """Drive C: is a fresh FAT image (FAT12, 1.44 MB, unless a test makes
    another); the script runner stays on D:."""

    flags = ""           # --disk flags after the image: ",readonly", ",faulty"
    check_volume = True  # fsck.fat looks at the volume after the test

    def setUp(self):
        self.image = None
        self.volume = (0, None)   # where the volume lies in the image: offset and size
        super().setUp()
        self.formatted()

    def formatted(self):
        """The image, made on first use (a folder-drive test's setUp may put files on it)."""
        if not self.image:
            self.format(12, 1440)
        return self.image

    def tearDown(self):
        if self.check_volume:
            self.assertClean(self.image, *self.volume)
        super().tearDown()

    def format(self, fat, kb, extra=("-n", "KELDO")):
        self.image = make_image(os.path.join(self.drive, "c.img"), kb, fat=fat, extra=extra)
        return self.image

    def drive_options(self):
        return ["--disk", "C=" + self.image + self.flags]

    def assertClean(self, image=None, offset=0, size=None):
        """fsck.fat finds nothing wrong with the volume."""
        status, report = ref.fsck(image or self.image, offset, size)
        lines = [l for l in report.splitlines() if l.strip()]
        self.assertEqual((status, len(lines)), (0, 2), report)

    # Files put on the image and read from it with mtools, where the
    # folder-drive tests take the host folder.
    def write(self, name, data):
        parts = name.split("/")
        for i in range(1, len(parts)):
            ref.mkdir(self.formatted(), "/".join(parts[:i]), exist_ok=True)
        ref.put(self.formatted(), data.encode("latin-1") if isinstance(data, str) else data, name)

    def read(self, name):
        return ref.read(self.image, name)

    def mkdir(self, name):
        parts = name.split("/")
        for i in range(1, len(parts) + 1):
            ref.mkdir(self.formatted(), "/".join(parts[:i]), exist_ok=True)

    def image_bytes(self):
        with open(self.image, "rb") as f:
            return f.read()
