"""FAT images that cannot be used as they are: write-protected ones refuse
every write with the critical error of a write-protected disk (INT 24h,
error 13h when the handler fails the call) and keep their bytes; a drive
that is not ready takes the critical-error path too (the program's
handler, or keldo-pc's, which aborts the program); a damaged volume (a chain that
loops or leaves the disk, an entry pointing outside, a FAT too small for
its clusters) gives errors, never a hang, a crash or a write outside it."""
import os
import shutil
import struct
import unittest
import fat_referee as ref
from fat_script import FatTest
from keldo import keldo, program

FAT1 = 512            # the first FAT of a 1.44 MB diskette
ROOT = 19 * 512       # its root directory


def set_fat12(image, cluster, value):
    """Sets a FAT12 entry in both copies."""
    with open(image, "r+b") as f:
        for base in (FAT1, FAT1 + 9 * 512):
            at = base + cluster * 3 // 2
            f.seek(at)
            w = struct.unpack("<H", f.read(2))[0]
            w = (w & 0x000F) | value << 4 if cluster & 1 else (w & 0xF000) | value
            f.seek(at)
            f.write(struct.pack("<H", w))


def patch(image, offset, data):
    with open(image, "r+b") as f:
        f.seek(offset)
        f.write(data)


class WriteProtectTest(FatTest):
    def fill(self):
        ref.put(self.image, b"kept", "KEEP.TXT")
        ref.mkdir(self.image, "SUB")

    def test_writes_refused_reads_served(self):
        # A host file keldo-pc may not write counts as write-protected too
        # (which a test run as root cannot see).
        for how in ("flag", "host")[:1 if os.geteuid() == 0 else 2]:
            with self.subTest(how):
                self.format(12, 1440)
                self.fill()
                if how == "flag":
                    self.flags = ",readonly"
                else:
                    os.chmod(self.image, 0o444)
                before = self.image_bytes()
                self.cases([
                    ("critical 3", "ok"),                           # every write failed by the handler
                    ("open C:\\KEEP.TXT 0 0 1", "ok 0005 0001"),
                    ("read 5 10", 'ok 0004 "kept"'),
                    ("open C:\\KEEP.TXT 2 0 1", "ok 0006 0001"),    # opening to write is allowed,
                    ("write 6 more", "err 0013"),                   # writing is not
                    ("write 6", "err 0013"),
                    ("close 6", "ok"),
                    ("open C:\\KEEP.TXT 2 0 12", "err 0013"),
                    ("open C:\\NEW.TXT 2 0 12", "err 0013"),
                    ("creat C:\\KEEP.TXT 0", "err 0013"),
                    ("md C:\\NEWDIR", "err 0013"),
                    ("rd C:\\SUB", "err 0013"),
                    ("del C:\\KEEP.TXT", "err 0013"),
                    ("ren C:\\KEEP.TXT C:\\SUB\\KEEP.TXT", "err 0013"),
                    ("setattr C:\\KEEP.TXT 1", "err 0013"),
                    ("xattr C:\\KEEP.TXT 3 0 5865", "err 0013"),
                ])
                self.assertEqual(self.image_bytes(), before)
                os.chmod(self.image, 0o644)
                self.flags = ""

    def test_keldo_pcs_own_handler_aborts(self):
        # As the first program, aborted: a status of its own.
        self.fill()
        self.flags = ",readonly"
        shutil.copy(program("fs_run"), os.path.join(self.scripts, "RUN.COM"))
        with open(os.path.join(self.scripts, "S"), "w") as f:
            f.write("echo before\nmd C:\\NEWDIR\necho after\n")
        r = keldo([*self.drive_options(), "--drive", "D=" + self.scripts, "D:\\RUN.COM", "D:\\S"])
        self.assertEqual((r.status, r.text), (6, "before\r\n"))
        self.assertEqual(r.err, "keldo-pc: critical error: write protect error writing drive C:, program aborted\n")


class WriteProtectHandlerTest(FatTest):
    """What a program's own INT 24h handler is given for writes to a
    write-protected image (pc_protect), and what its answers do."""
    flags = ",readonly"
    programs = ("pc_protect",)

    def run_protect(self, answer, status=0):
        ref.put(self.image, b"kept", "KEEP.TXT")
        r = keldo(["--drive", "C=" + self.drive, "--disk", "A=" + self.image + self.flags, "C:\\PC_PROTECT.COM",
                   answer])
        self.assertEqual((r.status, r.err), (status, ""))
        return r.text.split("\r\n")

    def test_the_handler_is_given_the_write_protect_error(self):
        # A write (bit 0 of AH) into the directory area (2) or the data
        # area (3) of A: (AL 0), fail and retry allowed, the driver's error
        # 00h (write-protected) in DI; failed, the call gives 13h.
        seen = {"create": "ah=1D al=00 di=0000", "md": "ah=1D al=00 di=0000", "write": "ah=1F al=00 di=0000"}
        for answer, calls in [("f", "0001"), ("i", "0001"), ("r", "0002")]:
            with self.subTest(answer=answer):
                self.format(12, 1440)
                lines = self.run_protect(answer)
                self.assertEqual(lines, ["%s cf=1 ax=0013 calls=%s %s" % (call, calls, seen[call])
                                         for call in ("create", "md", "write")] + [""])
                self.assertEqual(ref.read(self.image, "KEEP.TXT"), b"kept")
                self.assertNotIn("NEW.TXT", ref.listing(self.image))

    def test_abort_ends_the_first_program_with_status_6(self):
        self.assertEqual(self.run_protect("a", status=6), ["create"])


class NotReadyTest(FatTest):
    flags = ",faulty"
    programs = ("pc_critical",)

    def run_critical(self, answer, status=0):
        r = keldo(["--drive", "C=" + self.drive, "--disk", "A=" + self.image + ",faulty", "C:\\PC_CRITICAL.COM",
                   answer])
        self.assertEqual(r.status, status, r.err)
        return r.text

    def test_the_programs_own_handler_answers(self):
        # The handler sees a read in the system area of A: that may be
        # failed or retried (AH 18h), "not ready" (DI 2), the driver's
        # header, and the call's registers on its stack.
        seen = "handler calls=%s ax=1800 di=0002 bp:si=0080:2680 call-ax=3D00 call-dx="
        for answer, calls, result in [("f", "0001", "call cf=1 ax=0053"), ("i", "0001", "call cf=1 ax=0053"),
                                      ("r", "0002", "call cf=1 ax=0053")]:
            with self.subTest(answer=answer):
                lines = self.run_critical(answer).split("\r\n")
                self.assertEqual(lines[0], result)
                self.assertTrue(lines[1].startswith(seen % calls), lines[1])

    def test_abort_ends_the_program(self):
        # As the first program: keldo-pc ends with status 6.
        self.assertEqual(self.run_critical("a", status=6), "")
        # keldo-pc's own handler aborts too, and says so on stderr; a
        # parent then sees termination type 2.
        shutil.copy(program("fs_run"), os.path.join(self.scripts, "RUN.COM"))
        with open(os.path.join(self.scripts, "T"), "w") as f:
            f.write("echo before\nfind C:\\*.* 0 0\necho after\n")
        self.assertEqual(self.script("exec D:\\T\nrc\n"), ["before", "ok", "ok 0200 0000 0000 0000"])


class DamagedVolumeTest(FatTest):
    """Each case damages a fresh diskette holding FILE.TXT (clusters 2 to 4)
    and the folder SUB (cluster 5), then runs calls that meet the damage."""

    check_volume = False   # damaged on purpose

    def prepare(self):
        self.format(12, 1440)
        ref.put(self.image, b"z" * 1500, "FILE.TXT")
        ref.mkdir(self.image, "SUB")

    CASES = [
        # (what is damaged, how, [(call, answer)])
        ("a chain that loops", lambda img: set_fat12(img, 3, 2),
         [("open C:\\FILE.TXT 0 0 1", "err 001F"), ("open C:\\FILE.TXT 2 0 12", "err 001F"),
          ("del C:\\FILE.TXT", "ok")]),
        ("a chain that leaves the disk", lambda img: set_fat12(img, 3, 0xFF0),
         [("open C:\\FILE.TXT 2 0 1", "err 001F"), ("creat C:\\FILE.TXT 0", "err 001F")]),
        ("a chain cut short", lambda img: set_fat12(img, 3, 0xFFF),
         [("open C:\\FILE.TXT 0 0 1", "err 001F")]),
        ("an entry pointing outside", lambda img: patch(img, ROOT + 32 + 0x1A, struct.pack("<H", 4000)),
         [("open C:\\FILE.TXT 2 0 1", "err 001F"), ("del C:\\FILE.TXT", "ok")]),
        ("a folder whose chain loops", lambda img: set_fat12(img, 5, 5),
         [("find C:\\SUB\\*.* 10 0", "err 001F"), ("open C:\\SUB\\X.TXT 2 0 12", "err 001F"),
          ("rd C:\\SUB", "err 001F")]),
        ("a FAT too small for its clusters", lambda img: patch(img, 0x16, struct.pack("<H", 1)),
         [("find C:\\*.* 10 0", "err 001F"), ("open C:\\FILE.TXT 0 0 1", "err 001F"), ("md C:\\X", "err 001F"),
          ("free36 3", "cf FFFF 0000 0000 0003")]),
        ("a volume larger than its image", lambda img: os.truncate(img, 700000),
         [("find C:\\*.* 10 0", "err 001F"), ("open C:\\NEW.TXT 2 0 12", "err 001F")]),
        ("no volume at all", lambda img: patch(img, 0, bytes(512)),
         [("find C:\\*.* 10 0", "err 001F"), ("cd C:\\SUB", "err 001F")]),
    ]

    def test_damage_gives_errors(self):
        for what, damage, table in self.CASES:
            with self.subTest(what):
                self.prepare()
                damage(self.image)
                size = os.path.getsize(self.image)
                self.cases(table)
                self.assertEqual(os.path.getsize(self.image), size)


if __name__ == "__main__":
    unittest.main()
