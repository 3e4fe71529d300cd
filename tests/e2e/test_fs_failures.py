"""A file service that fails leaves the drive exactly as it was: each failing
call, for each cause (no free handle, a full system file table, a read-only
file, a missing path, a bad name), runs on its own against a snapshot of the
drive taken before it, on a folder drive and on a FAT image."""
import os
import shutil
import unittest
import fat_referee as ref
from disk_images import make_image, tools_present
from fs_script import FsTest

# Script lines that use up what an open needs, run before the call.
NO_HANDLE = "exhaust D:\\S\n"                    # every handle of the process
NO_SFT_ENTRY = "handles FF\nexhaust D:\\S\n"     # every system file table entry

# Calls that would truncate or create: with nothing to hold the file they fail with 4.
OPENS = [
    "creat C:\\OLD.TXT 0",           # 3Ch on an existing file
    "creat C:\\NEW.TXT 0",           # 3Ch making one
    "open C:\\OLD.TXT 2 0 12",       # 716Ch: replace
    "open C:\\OLD.TXT 2 0 2",        # 716Ch: truncate an existing file
    "open C:\\NEW.TXT 2 0 10",       # 716Ch: create
    "open C:\\NEW.TXT 2 0 11",       # 716Ch: open or create
    "open C:\\Sub\\Long new name.txt 2 0 12",
    "creatnew C:\\NEW.TXT 0",        # 5Bh
    "temp C:\\ 0",                   # 5Ah
    "temp C:\\Sub\\ 0",
    "open3d C:\\OLD.TXT 2",          # 3Dh
]

# (call, error) on a read-only file and folder.
READ_ONLY = [
    ("creat C:\\RO.TXT 0", "err 0005"),
    ("open C:\\RO.TXT 2 0 12", "err 0005"),
    ("open C:\\RO.TXT 1 0 2", "err 0005"),
    ("open C:\\RO.TXT 1 0 1", "err 0005"),
    ("open3d C:\\RO.TXT 1", "err 0005"),
    ("del C:\\RO.TXT", "err 0005"),
    ("del41 C:\\RO.TXT", "err 0005"),
    ("delw C:\\R*.TXT 0 0", "err 0005"),
    ("rd C:\\RODIR", "err 0005"),
]

# (call, error) through a folder that is not there.
MISSING_PATH = [
    ("creat C:\\NoDir\\X.TXT 0", "err 0003"),
    ("creatnew C:\\NoDir\\X.TXT 0", "err 0003"),
    ("open C:\\NoDir\\X.TXT 2 0 12", "err 0003"),
    ("temp C:\\NoDir\\ 0", "err 0003"),
    ("md C:\\NoDir\\Sub", "err 0003"),
    ("md39 C:\\NoDir\\Sub", "err 0003"),
    ("rd C:\\NoDir", "err 0003"),
    ("del C:\\NoDir\\X.TXT", "err 0003"),
    ("delw C:\\NoDir\\*.* 0 0", "err 0003"),
    ("ren C:\\OLD.TXT C:\\NoDir\\OLD.TXT", "err 0003"),
    ("ren56 C:\\OLD.TXT C:\\NODIR\\OLD.TXT", "err 0003"),
    ("ren C:\\NoDir\\X.TXT C:\\Y.TXT", "err 0003"),
    ("setattr C:\\NoDir\\X.TXT 1", "err 0003"),
    ("xattr C:\\NoDir\\X.TXT 3 0 5865", "err 0003"),
]

# (call, error) with a name no entry may have.
BAD_NAME = [
    ("creat C:\\BAD<NAME 0", "err 0003"),
    ("creatnew C:\\A*.TXT 0", "err 0003"),
    ("open C:\\BAD<NAME 2 0 12", "err 0003"),
    ("open C:\\A?.TXT 2 0 10", "err 0003"),
    ("open C:\\Sub\\ 2 0 12", "err 0005"),
    ('open "C:\\ . " 2 0 12', "err 0003"),
    ("md C:\\BAD|NAME", "err 0003"),
    ("md C:\\Sub", "err 0005"),
    ("ren C:\\OLD.TXT C:\\BAD>NAME", "err 0003"),
    ("ren C:\\OLD.TXT C:\\Sub", "err 0005"),
    ("ren C:\\OLD.TXT C:\\NUL", "err 0005"),
    ("creat C:\\Sub 0", "err 0005"),
    ("creat C:\\X.TXT 8", "err 0005"),     # a label is no file
    ("creat C:\\X.TXT 10", "err 0005"),    # nor is a folder
]


def snapshot(root):
    """Everything DOS could have changed under root: names, kinds, contents,
    times and extended attributes, the root's own included."""
    def entry(path):
        st = os.lstat(path)
        attrs = {n: os.getxattr(path, n, follow_symlinks=False) for n in os.listxattr(path, follow_symlinks=False)}
        data = None
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                data = f.read()
        return (st.st_mode, st.st_size, st.st_mtime_ns, data, attrs)
    shot = {".": entry(root)}
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(top, name)
            shot[os.path.relpath(path, root)] = entry(path)
    return shot


class FailingCallsTest(FsTest):
    def setUp(self):
        super().setUp()
        self.fresh()

    def fresh(self):
        """The drive's files, made anew for each call."""
        for name in os.listdir(self.drive):
            path = self.path(name)
            if os.path.isdir(path):
                os.chmod(path, 0o755)
                shutil.rmtree(path)
            else:
                os.remove(path)
        self.write("OLD.TXT", "old contents")
        self.write("RO.TXT", "read only")
        os.setxattr(self.path("RO.TXT"), "user.keldo.attributes", b"RA")
        self.mkdir("Sub")
        self.write("Sub/Keep.txt", "kept")
        self.mkdir("RODIR")
        os.setxattr(self.path("RODIR"), "user.keldo.attributes", b"R")
        # Fixed times, so that a call that only touched a stamp shows too.
        for name in ("OLD.TXT", "RO.TXT", "Sub/Keep.txt", "Sub", "RODIR", ""):
            os.utime(self.path(*name.split("/")) if name else self.drive, (1_000_000_000, 1_000_000_000))

    def snapshot(self):
        return snapshot(self.drive)

    def fails_untouched(self, setup, call, want):
        with self.subTest(call=call, setup=setup):
            self.fresh()
            before = self.snapshot()
            lines = self.script(setup + call + "\n")
            self.assertEqual(lines[-1], want, lines)
            self.assertEqual(self.snapshot(), before)

    def test_no_free_handle(self):
        for call in OPENS:
            self.fails_untouched(NO_HANDLE, call, "err 0004")

    def test_system_file_table_full(self):
        for call in OPENS:
            self.fails_untouched(NO_SFT_ENTRY, call, "err 0004")

    def test_read_only(self):
        for call, want in READ_ONLY:
            self.fails_untouched("", call, want)

    def test_missing_path(self):
        for call, want in MISSING_PATH:
            self.fails_untouched("", call, want)

    def test_bad_name(self):
        for call, want in BAD_NAME:
            self.fails_untouched("", call, want)

    def test_the_exhausting_runs_as_meant(self):
        # 15 handles are free at start (0-4 are taken); with a larger table
        # the system file table (100 entries, 3 of them the standard devices,
        # 2 the script's own drive) runs out first.
        self.assertEqual(self.script(NO_HANDLE), ["ok 000F 0004"])
        self.assertEqual(self.script(NO_SFT_ENTRY), ["ok", "ok 0061 0004"])


@unittest.skipUnless(tools_present(), "mkfs.fat and mtools are needed")
class FailingCallsOnImageTest(FailingCallsTest):
    """The same calls with C: a FAT diskette holding the same files; the
    snapshot is every byte of the image."""

    def fresh(self):
        self.image = make_image(os.path.join(self.drive, "c.img"), 1440)
        ref.put(self.image, b"old contents", "OLD.TXT")
        ref.put(self.image, b"read only", "RO.TXT")
        ref.mkdir(self.image, "Sub")
        ref.put(self.image, b"kept", "Sub/Keep.txt")
        ref.mkdir(self.image, "RODIR")
        ref.set_attributes(self.image, "+r", "RO.TXT")
        ref.set_attributes(self.image, "+r", "RODIR")

    def drive_options(self):
        return ["--disk", "C=" + self.image]

    def snapshot(self):
        with open(self.image, "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
