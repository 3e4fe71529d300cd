"""Open files on host-folder drives: 716Ch and the old opens, reading,
writing, seeking, truncating, handles shared and duplicated, the identity
of a file in the system file table, and files deleted while open."""
import os
import resource
import unittest
from fs_script import FsTest


class OpenActionsTest(FsTest):
    def test_actions_on_missing_and_existing_files(self):
        self.write("OLD.TXT", "old contents")
        self.cases([
            # missing file: open fails, the create actions create (CX = 2)
            ("open C:\\NEW1.TXT 2 0 1", "err 0002"),
            ("open C:\\NEW1.TXT 2 0 10", "ok 0005 0002"),
            ("close 5", "ok"),
            ("open C:\\NEW2.TXT 2 0 11", "ok 0005 0002"),
            ("close 5", "ok"),
            ("open C:\\NEW3.TXT 2 0 12", "ok 0005 0002"),
            ("close 5", "ok"),
            # existing file: opened (1), refused (50h), replaced and emptied (3)
            ("open C:\\OLD.TXT 0 0 1", "ok 0005 0001"),
            ("close 5", "ok"),
            ("open C:\\OLD.TXT 0 0 11", "ok 0005 0001"),
            ("close 5", "ok"),
            ("open C:\\OLD.TXT 2 0 10", "err 0050"),
            ("open C:\\OLD.TXT 2 0 12", "ok 0005 0003"),
            ("close 5", "ok"),
            # actions and access modes DOS does not know
            ("open C:\\OLD.TXT 0 0 0", "err 0001"),
            ("open C:\\OLD.TXT 0 0 3", "err 0001"),
            ("open C:\\OLD.TXT 0 0 21", "err 0001"),
            ("open C:\\OLD.TXT 3 0 1", "err 000C"),
            ("open C:\\OLD.TXT 5 0 1", "err 000C"),
            ("open C:\\OLD.TXT 7 0 1", "err 000C"),
            ("open C:\\OLD.TXT 50 0 1", "err 000C"),    # sharing 5 to 7
            ("open C:\\OLD.TXT 70 0 1", "err 000C"),
            ("open C:\\OLD.TXT 4 0 1", "ok 0005 0001"),   # read, leaving the access date
            ("close 5", "ok"),
            ("open C:\\OLD.TXT 40 18 1", "ok 0005 0001"),  # attributes matter only to a create
            ("close 5", "ok"),
            ("open C:\\NEW4.TXT 2 10 12", "err 0005"),
            ("open C:\\NEW4.TXT 2 8 10", "err 0005"),
            ("open C:\\NoDir\\X.TXT 2 0 12", "err 0003"),
            ("open C:\\ 0 0 1", "err 0005"),
            ('open "" 2 0 12', "err 0003"),
            ("open C:\\BAD<NAME 2 0 12", "err 0003"),
            ("open C:\\A*.TXT 2 0 12", "err 0003"),
            ("open C:\\OLD.TXT\\ 0 0 1", "err 0003"),
        ])
        self.assertEqual(self.read("OLD.TXT"), b"")
        self.assertEqual(sorted(os.listdir(self.drive)), ["NEW1.TXT", "NEW2.TXT", "NEW3.TXT", "OLD.TXT"])

    def test_old_opens(self):
        self.write("OLD.TXT", "0123456789")
        self.cases([
            ("open3d C:\\OLD.TXT 0", "ok 0005"),
            ("write 5 x", "err 0005"),
            ("read 5 4", 'ok 0004 "0123"'),
            ("close 5", "ok"),
            ("open3d C:\\OLD.TXT 1", "ok 0005"),
            ("read 5 4", "err 0005"),
            ("write 5 ab", "ok 0002"),
            ("close 5", "ok"),
            ("open3d C:\\MISSING 0", "err 0002"),
            ("creatnew C:\\OLD.TXT 0", "err 0050"),
            ("creatnew C:\\NEW.TXT 0", "ok 0005"),
            ("close 5", "ok"),
            ("creat C:\\OLD.TXT 0", "ok 0005"),
            ("write 5 fresh", "ok 0005"),
            ("close 5", "ok"),
            ("creat C:\\SUBDIR 10", "err 0005"),
            # 3Dh knows access 0 to 2 and sharing 0 to 4 only.
            ("open3d C:\\OLD.TXT 3", "err 000C"),
            ("open3d C:\\OLD.TXT 4", "err 000C"),
            ("open3d C:\\OLD.TXT 7", "err 000C"),
            ("open3d C:\\OLD.TXT 50", "err 000C"),
            ("open3d C:\\OLD.TXT 72", "err 000C"),
            ("open3d C:\\OLD.TXT 40", "ok 0005"),
            ("open3d C:\\OLD.TXT 12", "err 0020"),   # deny all, the file being open
        ])
        self.assertEqual(self.read("OLD.TXT"), b"fresh")


class ReadWriteTest(FsTest):
    def test_seek_truncate_and_gaps(self):
        self.cases([
            ("open C:\\F.TXT 2 0 12", "ok 0005 0002"),
            ("write 5 abcdef", "ok 0006"),
            ("seek 5 0 3", "ok 00000003"),
            ("write 5", "ok 0000"),               # a write of 0 bytes cuts the file here
            ("seek 5 2 0", "ok 00000003"),
            ("seek 5 2 FFFFFFFF", "ok 00000002"),  # from the end, backwards
            ("seek 5 1 FFFFFFF0", "ok 00000000"),  # DOS stops at the start
            ("read 5 10", 'ok 0003 "abc"'),
            ("read 5 10", 'ok 0000 ""'),
            ("seek 5 0 6", "ok 00000006"),
            ("write 5 Z", "ok 0001"),              # beyond the end: a gap of zeros
            ("seek 5 0 1", "ok 00000001"),
            ("read 5 10", 'ok 0006 "bc\\00\\00\\00Z"'),
            ("seek 5 0 A", "ok 0000000A"),
            ("write 5", "ok 0000"),                # a write of 0 bytes also lengthens
            ("close 5", "ok"),
        ])
        self.assertEqual(self.read("F.TXT"), b"abc\0\0\0Z\0\0\0")

    def test_large_files(self):
        self.cases([
            ("open C:\\BIG 2 0 12", "ok 0005 0002"),
            ("fill 5 30000", "ok 00030000"),
            ("seek 5 0 2FFFE", "ok 0002FFFE"),
            ("read 5 8", 'ok 0002 "ij"'),
            ("close 5", "ok"),
        ])
        self.assertEqual(os.path.getsize(self.path("BIG")), 0x30000)

    def test_several_handles_on_one_file(self):
        self.cases([
            ("open C:\\S.TXT 2 40 12", "ok 0005 0002"),
            ("open C:\\S.TXT 2 40 1", "ok 0006 0001"),
            ("write 5 shared", "ok 0006"),
            ("read 6 10", 'ok 0006 "shared"'),     # the other handle has its own position
            ("dup 5", "ok 0007"),
            ("write 7 !", "ok 0001"),              # a duplicate shares the position
            ("seek 5 1 0", "ok 00000007"),
            ("dup2 6 8", "ok"),
            ("seek 6 0 0", "ok 00000000"),
            ("read 8 3", 'ok 0003 "sha"'),
            ("close 5", "ok"),
            ("write 7 ?", "ok 0001"),              # still open through the duplicate
            ("close 7", "ok"),
            ("close 7", "err 0006"),
            ("close 6", "ok"),
            ("read 8 10", 'ok 0005 "red!?"'),
            ("close 8", "ok"),
        ])

    def test_sharing_modes(self):
        self.write("F", "x")
        self.cases([
            ("open C:\\F 20 0 1", "ok 0005 0001"),   # read, deny write
            ("open C:\\F 40 0 1", "ok 0006 0001"),   # read, deny none
            ("open C:\\F 41 0 1", "err 0020"),       # a writer is denied
            ("open C:\\F 11 0 1", "err 0020"),       # so is one that denies all
            ("close 6", "ok"),
            ("close 5", "ok"),
            ("open C:\\F 12 0 1", "ok 0005 0001"),   # deny all
            ("open C:\\F 40 0 1", "err 0020"),
            ("close 5", "ok"),
            ("open C:\\F 32 0 1", "ok 0005 0001"),   # deny read
            ("open C:\\F 41 0 1", "ok 0006 0001"),
            ("open C:\\F 40 0 1", "err 0020"),
            ("close 6", "ok"),
            ("close 5", "ok"),
            ("open C:\\F 2 0 1", "ok 0005 0001"),    # compatibility mode
            ("open C:\\F 2 0 1", "ok 0006 0001"),
        ])

    def test_handle_table_full(self):
        script = "".join(f"open C:\\F{i} 2 0 12\n" for i in range(16)) + "open3d C:\\F0 0\n"
        lines = self.script(script)
        self.assertEqual(lines[:15], [f"ok {h:04X} 0002" for h in range(5, 20)])
        self.assertEqual(lines[15:], ["err 0004", "err 0004"])


class SystemFileTableTest(FsTest):
    def test_entry_of_an_open_file(self):
        self.cases([
            ("open C:\\new.txt 2 0 12", "ok 0005 0002"),
            # drive C: in bits 0-5, not written yet, remote (a folder drive)
            ("info 5", "ok 8042"),
            ('sft 5', 'ok refs=0001 mode=0002 attr=20 info=8042 size=00000000 name= "NEW     TXT"'),
            ("write 5 abc", "ok 0003"),
            ("info 5", "ok 8002"),
            ('sft 5', 'ok refs=0001 mode=0002 attr=20 info=8002 size=00000003 name= "NEW     TXT"'),
            ("dup 5", "ok 0006"),
            ('sft 5', 'ok refs=0002 mode=0002 attr=20 info=8002 size=00000003 name= "NEW     TXT"'),
            ("open D:\\S 80 0 1", "ok 0007 0001"),
            ("info 7", "ok 8043"),
            ("ioctl A 7", "ok 440A 8043"),
        ])

    def test_identity_is_the_start_cluster(self):
        self.write("A", "")
        self.write("B", "")
        self.write("Sub/C", "c")
        lines = self.script(
            "open C:\\A 0 0 1\nident 5\n"
            "open c:\\a 0 0 1\nident 6\n"
            "open C:\\B 0 0 1\nident 7\n"
            "close 5\nclose 6\nclose 7\n"
            "open C:\\A 0 0 1\nident 5\n"
            "open C:\\Sub\\C 0 0 1\nident 6\n"
            "ren C:\\Sub\\C C:\\Sub\\D\n"
            "open C:\\Sub\\D 0 0 1\nident 7\n")
        ident = {i: lines[i].split()[1] for i in (1, 3, 5, 10, 12, 15)}
        self.assertEqual(ident[1], ident[3])    # the same file opened twice
        self.assertEqual(ident[1], ident[10])   # and again after closing
        self.assertNotEqual(ident[1], ident[5])   # two different empty files
        self.assertEqual(ident[12], ident[15])  # renamed, still the same file
        self.assertEqual(len({ident[1], ident[5], ident[12]}), 3)
        self.assertNotIn("0000", ident.values())

    def test_identities_stay_apart_through_many_files(self):
        # More files come and go than there are start clusters: the open
        # file keeps its identity, and no other file is given it.
        for name in ("A", "B", "C"):
            self.write(name, "")
        lines = self.script(
            "open C:\\A 0 0 1\nident 5\n"
            "open C:\\B 0 0 1\nident 6\nclose 6\n"
            "loopc FFEB\n"
            "open C:\\C 0 0 1\nident 6\n"
            "ident 5\n"
            "open C:\\B 0 0 1\nident 7\n")
        self.assertEqual(lines[5], "ok")
        a, b, c, a_after, b_after = (lines[i].split()[1] for i in (1, 3, 7, 8, 10))
        self.assertEqual(a_after, a)
        self.assertEqual(b_after, b)   # closed, not deleted: still the same file
        self.assertEqual(len({a, b, c}), 3, lines)

    def test_stamp_is_shared_while_the_file_is_written(self):
        # The destination of a copy, opened again as its source, is seen to
        # be the same file although it was written in between.
        lines = self.script(
            "open C:\\X 1 0 12\nident 5\nfill 5 5000\n"
            "open C:\\X 0 0 1\nident 6\n")
        self.assertEqual(lines[1], lines[4])


class InheritTest(FsTest):
    def test_the_inherit_bit_keeps_a_handle_from_a_child(self):
        self.write("A.TXT", "private")
        self.write("B.TXT", "0123456789")
        with open(os.path.join(self.scripts, "CHILD"), "w") as f:
            f.write("echo child\ninfo 5\nread 6 3\nwrite 7 from-child\nclose 6\n")
        self.cases([
            ("open C:\\A.TXT 80 0 1", "ok 0005 0001"),   # not inherited
            ("open C:\\B.TXT 0 0 1", "ok 0006 0001"),
            ("open C:\\C.TXT 2 0 12", "ok 0007 0002"),
            ("exec D:\\CHILD", "child"),        # the child's answers follow
            ("", "err 0006"),
            ("", 'ok 0003 "012"'),
            ("", "ok 000A"),
            ("", "ok"),
            ("", "ok"),                       # the EXEC itself
            ("read 6 3", 'ok 0003 "345"'),     # the child moved the shared position
            ("read 5 3", 'ok 0003 "pri"'),
            ("seek 7 1 0", "ok 0000000A"),
        ])


class DeletedWhileOpenTest(FsTest):
    def test_pipe_pattern(self):
        lines = self.script(
            "temp \"\" 2\n"          # hidden, in the current directory
            "write 5 piped\n"
            "commit 5\n"
            "dup2 5 0\n"
            "close 5\n"
            "seek 0 0 0\n"
            "find C:\\*.* 0 0\n"
            "find C:\\*.* 2 0\n")
        ok, handle, name = lines[0].split()
        name = name.strip('"')
        self.assertEqual((ok, handle, len(name)), ("ok", "0005", 8))
        self.assertEqual(lines[1:6], ["ok 0005", "ok", "ok", "ok", "ok 00000000"])
        self.assertEqual(lines[6], "err 0002")   # hidden: not an ordinary file
        self.assertIn(f'"{name}" "{name}"', lines[7])
        self.assertTrue(lines[7].startswith("   22 00000005"))
        lines = self.script(
            f"open C:\\{name} 0 0 1\n"
            f"del C:\\{name}\n"
            "read 5 3\n"
            f"open C:\\{name} 0 0 1\n"
            "read 5 10\n"
            "close 5\n"
            "temp C:\\ 0\n")
        self.assertEqual(lines[:6], ["ok 0005 0001", "ok", 'ok 0003 "pip"', "err 0002", 'ok 0002 "ed"', "ok"])
        self.assertRegex(lines[6], r'^ok 0005 "C:\\[0-9A-F]{8}"$')
        self.assertEqual(os.listdir(self.drive), [lines[6][12:-1]])

    def test_temporary_names_in_a_folder(self):
        self.mkdir("Sub")
        lines = self.script("temp C:\\Sub\\ 0\ntemp C:\\Sub 0\ntemp C:\\NoSuch\\ 0\n")
        self.assertRegex(lines[0], r'^ok 0005 "C:\\Sub\\[0-9A-F]{8}"$')
        self.assertRegex(lines[1], r'^ok 0006 "C:\\Sub\\[0-9A-F]{8}"$')
        self.assertNotEqual(lines[0][8:], lines[1][8:])
        self.assertEqual(lines[2], "err 0003")
        self.assertEqual(len(os.listdir(self.path("Sub"))), 2)


class ManyFilesTest(FsTest):
    """Thousands of opens and closes use no more host descriptors than files open."""

    def test_no_descriptors_leak(self):
        self.write("F.TXT", "x")
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (128, hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        self.cases([
            ("loop BB8 C:\\F.TXT", "ok"),   # 3000 opens of one file
            ("loopc 7D0", "ok"),            # 2000 files created, written, closed, deleted
            ("loop 10 C:\\F.TXT", "ok"),
        ])
        self.assertEqual(os.listdir(self.drive), ["F.TXT"])


if __name__ == "__main__":
    unittest.main()
