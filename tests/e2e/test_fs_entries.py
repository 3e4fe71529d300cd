"""Entries by name on host-folder drives: attributes kept per file,
read-only files, folders made, removed and changed to, renames, and what
a drive tells of itself (free space, IOCTL, drive count)."""
import os
import shutil
import unittest
from fs_script import FsTest
from keldo import keldo, program


class AttributesTest(FsTest):
    def test_get_and_set(self):
        self.write("F.TXT", "f")
        self.mkdir("Sub")
        self.cases([
            ("attr C:\\F.TXT", "ok 0020"),
            ("setattr C:\\F.TXT 23", "ok"),
            ("attr C:\\F.TXT", "ok 0023"),
            ("setattr C:\\F.TXT 0", "ok"),
            ("attr C:\\F.TXT", "ok 0000"),
            ("setattr C:\\F.TXT 10", "err 0005"),   # a file cannot become a folder
            ("setattr C:\\F.TXT 8", "err 0005"),
            ("attr C:\\Sub", "ok 0010"),
            ("setattr C:\\Sub 12", "ok"),
            ("attr C:\\SUB", "ok 0012"),
            ("xattr C:\\Sub 0", "ok 0012 0012 0000"),
            ("setattr C:\\Sub 10", "ok"),
            ("attr C:\\Missing", "err 0002"),
            ("attr C:\\NoDir\\F", "err 0003"),
            ("xattr C:\\F.TXT 1 6", "ok 7143 0006 0000"),
            ("attr C:\\F.TXT", "ok 0006"),
        ])
        self.assertEqual(os.getxattr(self.path("F.TXT"), "user.keldo.attributes"), b"HS")
        self.assertEqual(os.listxattr(self.path("Sub")), [])

    def test_read_only_files_refuse_writes_and_deletes(self):
        self.write("R.TXT", "keep")
        p = self.write("P.TXT", "keep")
        os.chmod(p, 0o444)   # the host's read-only files are read-only to DOS too
        self.cases([
            ("setattr C:\\R.TXT 1", "ok"),
            ("attr C:\\P.TXT", "ok 0021"),
            ("open C:\\R.TXT 1 0 1", "err 0005"),
            ("open C:\\R.TXT 2 0 1", "err 0005"),
            ("open C:\\R.TXT 0 0 12", "err 0005"),
            ("creat C:\\R.TXT 0", "err 0005"),
            ("del C:\\R.TXT", "err 0005"),
            ("del41 C:\\R.TXT", "err 0005"),
            ("delw C:\\*.TXT 0 0", "err 0005"),
            ("open C:\\P.TXT 1 0 1", "err 0005"),
            ("open C:\\R.TXT 0 0 1", "ok 0005 0001"),
            ("read 5 4", 'ok 0004 "keep"'),
            ("close 5", "ok"),
            ("ren C:\\R.TXT C:\\R2.TXT", "ok"),
            ("setattr C:\\R2.TXT 20", "ok"),
            ("setattr C:\\P.TXT 20", "ok"),
            ("del C:\\R2.TXT", "ok"),
            ("del C:\\P.TXT", "ok"),
        ])
        self.assertEqual(os.listdir(self.drive), [])

    def test_created_files_get_their_attributes(self):
        lines = self.script("open C:\\H.TMP 2 2 12\nwrite 5 x\nclose 5\nattr C:\\H.TMP\n"
                            "creat C:\\RO.TXT 1\nwrite 5 written\nclose 5\nattr C:\\RO.TXT\n")
        self.assertEqual(lines, ["ok 0005 0002", "ok 0001", "ok", "ok 0022",
                                 "ok 0005", "ok 0007", "ok", "ok 0021"])
        self.assertEqual(self.read("RO.TXT"), b"written")   # the creating handle may write

    def test_writing_sets_the_archive_bit(self):
        p = self.write("F.TXT", "f")
        os.setxattr(p, "user.keldo.attributes", b"H")
        self.cases([
            ("open C:\\F.TXT 0 0 1", "ok 0005 0001"),
            ("close 5", "ok"),
            ("attr C:\\F.TXT", "ok 0002"),
            ("open C:\\F.TXT 1 0 1", "ok 0005 0001"),
            ("write 5 x", "ok 0001"),
            ("close 5", "ok"),
            ("attr C:\\F.TXT", "ok 0022"),
        ])

    def test_stamps_by_name_and_by_handle(self):
        self.write("F.TXT", "12345")
        self.cases([
            ("xattr C:\\F.TXT 3 70E0 2665", "ok 7143 70E0 2665"),    # last write 1999-03-05 14:07
            ("xattr C:\\F.TXT 4", "ok 7143 70E0 2665"),
            ("xattr C:\\F.TXT 7 20A3 2A43", "ok 7143 20A3 2A43"),    # creation 2001-02-03 04:05:06
            ("xattr C:\\F.TXT 8", "ok 7143 20A3 2A43"),
            ("xattr C:\\F.TXT 5 0 2A43", "ok 7143 0000 2A43"),
            ("xattr C:\\F.TXT 6", "ok 7143 0000 2A43"),
            ("xattr C:\\F.TXT 2", "ok 0005 0000 0000"),
            ("xattr C:\\F.TXT 3 FFFF FFFF", "err 000D"),
            ("open C:\\F.TXT 2 0 1", "ok 0005 0001"),
            ("ftime 5 0", "ok 70E0 2665"),
            ("ftime 5 6", "ok 20A3 2A43"),
            ("ftime 5 1 6000 2A43", "ok 6000 2A43"),
            ("write 5 x", "ok 0001"),
            ("close 5", "ok"),
            ("xattr C:\\F.TXT 4", "ok 7143 6000 2A43"),   # a stamp set by handle outlives the close
            ("ftime 1 0", "err 0001"),
        ])
        self.assertEqual(os.getxattr(self.path("F.TXT"), "user.keldo.created"), b"2001-02-03T04:05:06")


class FoldersTest(FsTest):
    def test_make_remove_change(self):
        self.write("Full/F.TXT", "f")
        self.write("FILE", "f")
        self.cases([
            ('md "C:\\New Folder"', "ok"),
            ('md "C:\\NEW FOLDER"', "err 0005"),      # it exists
            ("md C:\\FILE", "err 0005"),
            ("md C:\\NoDir\\X", "err 0003"),
            ("md C:\\Bad|Name", "err 0003"),
            ("md39 C:\\short", "ok"),
            ("rd C:\\Full", "err 0005"),            # not empty
            ("rd C:\\NoSuch", "err 0003"),
            ("rd C:\\FILE", "err 0003"),
            ("rd C:\\", "err 0005"),
            ('cd "C:\\New Folder"', "ok"),
            ('rd "C:\\New Folder"', "err 0010"),      # the current directory
            ("rd ..\\NEWFOL~1", "err 0010"),
            ("cd ..", "ok"),
            ("rd C:\\NEWFOL~1", "ok"),
            ("rd3a C:\\SHORT", "ok"),
            ("cd C:\\FILE", "err 0003"),
            ("cd3b C:\\FULL", "ok"),
            ("cwd 0", 'ok "Full"'),
            ("cd C:\\", "ok"),
            ("cwd 0", 'ok ""'),
            ("cd Q:\\", "err 000F"),
        ])
        self.assertEqual(sorted(os.listdir(self.drive)), ["FILE", "Full"])

    def test_current_directory_per_drive(self):
        self.mkdir("Sub/Deep")
        with open(os.path.join(self.scripts, "X"), "w"):
            pass
        self.cases([
            ("cd C:\\Sub\\Deep", "ok"),
            ("cd D:\\", "ok"),
            ("curdrv", "cf 1902 0000 0000 0000"),
            ("cwd 3", 'ok "Sub\\Deep"'),
            ("cwd 4", 'ok ""'),
            ("cwd 5", "err 000F"),
            ("cwd47 3", 'ok "SUB\\DEEP"'),
            ("full 0 C:x", 'ok "C:\\SUB\\DEEP\\X"'),
            ("full 0 C:..\\x", 'ok "C:\\SUB\\X"'),
            ("seldrv 3", "cf 0E05 0000 0000 0003"),
            ("curdrv", "cf 1903 0000 0000 0000"),
            ("full 0 x", 'ok "D:\\X"'),
            ("open X 0 0 1", "ok 0005 0001"),
            ("seldrv 11", "cf 0E05 0000 0000 0011"),   # Q: is not mapped: D: stays
            ("curdrv", "cf 1903 0000 0000 0000"),
            ("true60 C:x", 'ok "C:\\SUB\\DEEP\\X"'),
        ])

    def test_drive_count_is_the_highest_letter_or_five(self):
        h = os.path.join(self.scripts, "H")
        os.mkdir(h)
        lines = self.script("seldrv 2\n", options=("--drive", "H=" + h))
        self.assertEqual(lines, ["cf 0E08 0000 0000 0002"])


class RenameTest(FsTest):
    def test_renames(self):
        self.write("A.TXT", "a")
        self.write("B.TXT", "b")
        self.write("Dir/Inner/X", "x")
        self.cases([
            ('ren C:\\A.TXT "C:\\Renamed File.txt"', "ok"),
            ("ren C:\\A.TXT C:\\C.TXT", "err 0002"),
            ('ren C:\\B.TXT "C:\\renamed file.TXT"', "err 0005"),    # the name is taken
            ("ren C:\\B.TXT C:\\B.TXT", "err 0005"),               # a file's own name
            ("ren C:\\B.TXT C:\\b.txt", "ok"),                     # letter case alone
            ("ren C:\\b.txt C:\\Dir\\b.txt", "ok"),                 # a move within the drive
            ("ren C:\\Dir\\b.txt D:\\b.txt", "err 0011"),
            ("ren C:\\Dir C:\\Dir\\Inner\\Dir", "err 0005"),        # a folder into itself
            ("ren C:\\Dir\\Inner C:\\Dir\\Moved", "ok"),
            ("cd C:\\Dir\\Moved", "ok"),
            ("ren C:\\Dir C:\\Other", "err 0005"),                 # holds the current directory
            ("cd C:\\", "ok"),
            ("ren C:\\Dir C:\\Other", "ok"),
            ("ren C:\\Other\\B.TXT C:\\Other\\Bad?Name", "err 0003"),
            ("ren C:\\Other\\B.TXT C:\\NoDir\\B.TXT", "err 0003"),
            ("ren56 C:\\OTHER\\B.TXT C:\\OTHER\\LONGNAME.TEXT", "ok"),
            ("ren C:\\NUL C:\\X", "err 0005"),
        ])
        self.assertEqual(sorted(os.listdir(self.drive)), ["Other", "Renamed File.txt"])
        self.assertEqual(sorted(os.listdir(self.path("Other"))), ["LONGNAME.TEX", "Moved"])


class DriveInfoTest(FsTest):
    def test_free_space(self):
        lines = self.script("free C:\\\nfree C:\\ANY\\*.*\nfree36 3\nfree Q:\\\nfree36 11\nvolinfo C:\\\n",
                            options=("--free", "C=1048576"))
        # size, version, sectors per cluster, bytes per sector, free and total
        # clusters, free and total sectors, free and total allocation units
        self.assertEqual(lines[0].split()[:5], ["ok", "0000002C", "00000008", "00000200", "00000100"])
        self.assertEqual(lines[0].split()[6], "00000800")
        self.assertEqual(lines[1].split()[6], "00000800")
        self.assertEqual(lines[2].split()[:4], ["cf", "0040", "0020", "0200"])
        self.assertEqual(lines[3], "err 000F")
        self.assertEqual(lines[4].split()[1], "FFFF")
        self.assertEqual(lines[5], 'ok 4002 00FF 0104 "FAT"')
        # Space that is no whole number of clusters: the free sectors are
        # those of the whole free clusters (1000000 bytes: 244 clusters).
        free = self.one("free C:\\", options=("--free", "C=1000000")).split()
        self.assertEqual((free[4], free[6]), ("000000F4", "000007A0"))

    def test_free_space_fills_up(self):
        # A drive given 8192 free bytes (two clusters of 4 KB) takes no more
        # new data: a write gets what fits and answers the shorter count, as
        # on a full disk; truncating, replacing and deleting give the bytes
        # back, and the free sectors are those of the whole free clusters.
        free = "free C:\\\n"
        lines = self.script(
            "open C:\\F 2 0 12\nfill 5 2000\nwrite 5 abc\n" + free +
            "seek 5 0 1000\nwrite 5\n" + free +
            "seek 5 0 FFE\nwrite 5 abcdefgh\nseek 5 0 2000\nwrite 5 abc\n"
            "close 5\ndel C:\\F\n" + free +
            "open C:\\G 2 0 12\nfill 5 2000\nclose 5\nopen C:\\G 2 0 12\nfill 5 2000\nclose 5\n",
            options=("--free", "C=8192"))
        free_sectors = [line.split()[6] for line in lines if line.startswith("ok 0000002C")]
        self.assertEqual(free_sectors, ["00000000", "00000008", "00000010"])
        self.assertEqual([line for line in lines if not line.startswith("ok 0000002C")], [
            "ok 0005 0002", "ok 00002000", "ok 0000",
            "ok 00001000", "ok 0000",
            "ok 00000FFE", "ok 0008", "ok 00002000", "ok 0000",   # the write past the end finds no room
            "ok", "ok",
            "ok 0005 0002", "ok 00002000", "ok", "ok 0005 0003", "ok 00002000", "ok"])
        self.assertEqual(os.listdir(self.drive), ["G"])
        self.assertEqual(os.path.getsize(self.path("G")), 8192)

    def test_ioctl(self):
        self.cases([
            ("ioctl 8 3", "ok 0001 0000"),     # C: is fixed
            ("ioctl 9 3", "ok 4409 1000"),     # and redirected: no sectors to write
            ("ioctl 8 0", "ok 0001 0000"),     # the current drive
            ("ioctl 8 11", "err 000F"),
            ("ioctl 9 1", "err 000F"),
            ("open C:\\F 2 0 12", "ok 0005 0002"),
            ("write 5 abc", "ok 0003"),
            ("seek 5 0 0", "ok 00000000"),
            ("ioctl 6 5", "ok 44FF 0000"),
            ("seek 5 2 0", "ok 00000003"),
            ("ioctl 6 5", "ok 4400 0000"),
            ("ioctl 7 5", "ok 44FF 0000"),
            ("ioctl A 5", "ok 440A 8002"),
            ("ioctl 6 9", "err 0006"),
        ])

    @unittest.skipUnless(os.path.exists(program("kld_boot")), "kld_boot is not built")
    def test_no_boot_sector_is_written_to_a_folder(self):
        # A folder drive answers 4409h as a remote drive: the boot sector
        # writer takes it for an invalid drive and ends with status 2.
        shutil.copy(program("kld_boot"), self.path("KB.COM"))
        r = keldo(["--drive", "C=" + self.drive, "C:\\KB.COM", "-s", "c:"])
        self.assertEqual(r.status, 2)
        self.assertEqual(sorted(os.listdir(self.drive)), ["KB.COM"])


if __name__ == "__main__":
    unittest.main()
