"""FAT images as DOS volumes: a full disk, entries deleted and used again,
renames across folders, free space and the label from the volume, the
start cluster as a file's identity, a partitioned hard disk, FAT32's
FSInfo, and the block device driver and INT 13h seeing the same sectors
as the file services."""
import os
import shutil
import struct
import unittest
import fat_referee as ref
from fat_script import FatTest, pattern
from keldo import keldo, program

SECTOR = 512
ROOT_144 = 19 * SECTOR      # the root directory of a 1.44 MB diskette
DATA_144 = 33               # the sector of its cluster 2


def root_slots(image, count=16):
    """The first directory entries of a 1.44 MB diskette's root, raw."""
    with open(image, "rb") as f:
        f.seek(ROOT_144)
        raw = f.read(32 * count)
    return [raw[i:i + 32] for i in range(0, len(raw), 32)]


class DiskFullTest(FatTest):
    def test_writes_until_the_disk_is_full(self):
        free = ref.free_bytes(self.image)   # 2847 clusters of 512 bytes
        lines = self.script("open C:\\FILL.BIN 2 0 12\nfill 5 %X\nwrite 5 twenty-bytes-of-text\nwrite 5 x\n"
                            "seek 5 2 0\nclose 5\nopen C:\\MORE.TXT 2 0 12\nwrite 5 more\nclose 5\nmd C:\\NEWDIR\n"
                            "free36 3\ndel C:\\FILL.BIN\nfree36 3\n" % (free - 10))
        self.assertEqual(lines, ["ok 0005 0002",
                                 "ok %08X" % (free - 10),
                                 "ok 000A",                    # the shorter count: what still fitted
                                 "ok 0000",                    # then disk full: nothing written
                                 "ok %08X" % free,
                                 "ok",
                                 "ok 0005 0002",               # an empty file needs no cluster
                                 "ok 0000", "ok",
                                 "err 0005",                   # a folder needs one
                                 "cf 0001 0000 0200 0B1F",
                                 "ok",
                                 "cf 0001 0B1F 0200 0B1F"])
        self.assertEqual(ref.read(self.image, "MORE.TXT"), b"")


class DeleteAndReuseTest(FatTest):
    def test_entries_marked_deleted_and_used_again(self):
        lines = self.script('open "C:\\Long name A.txt" 2 0 12\nfill 5 600\nident 5\nclose 5\n'
                            'del "C:\\Long name A.txt"\n'
                            "open C:\\B.TXT 2 0 12\nwrite 5 b\nident 5\nclose 5\n")
        first, reused = lines[2].split()[1], lines[7].split()[1]
        self.assertEqual((first, reused), ("0002", "0002"))   # its first cluster, freed and taken again
        slots = root_slots(self.image, 4)
        # The label, then the two long-name entries and the short entry, all
        # marked E5h, of which B.TXT took the first.
        self.assertEqual(slots[0][:11], b"KELDO      ")
        self.assertEqual(slots[1][:11], b"B       TXT")
        self.assertEqual([(s[0], s[11]) for s in slots[2:4]], [(0xE5, 0x0F), (0xE5, 0x20)])
        self.assertEqual(list(ref.listing(self.image)), ["B.TXT"])

    def test_a_deleted_file_stays_readable_through_its_handle(self):
        lines = self.script("open C:\\GONE.TXT 2 0 12\nwrite 5 still-here\nseek 5 0 0\ndel C:\\GONE.TXT\n"
                            "read 5 20\nclose 5\nopen C:\\GONE.TXT 0 0 1\nfree36 3\n")
        self.assertEqual(lines[3:], ["ok", 'ok 000A "still-here"', "ok", "err 0002", "cf 0001 0B1F 0200 0B1F"])


class RenameTest(FatTest):
    def test_renames_within_and_across_folders(self):
        self.cases([
            ("md C:\\A", "ok"),
            ('md "C:\\Folder B"', "ok"),
            ("open C:\\A\\x.txt 2 0 12", "ok 0005 0002"),
            ("write 5 12345", "ok 0005"),
            ('ren C:\\A\\x.txt "C:\\Folder B\\Renamed file.txt"', "ok"),   # while open
            ("write 5 678", "ok 0003"),
            ("close 5", "ok"),
            ('ren C:\\A "C:\\Folder B\\A moved"', "ok"),                    # a folder, with its ".."
            ('ren "C:\\Folder B" "C:\\Folder B\\A moved\\Inside"', "err 0005"),   # never into itself
            ('cd "C:\\Folder B\\A moved"', "ok"),
            ('ren "C:\\Folder B" C:\\Elsewhere', "err 0005"),               # it holds the current directory
            ("cd C:\\", "ok"),
            ('ren "C:\\Folder B\\Renamed file.txt" "C:\\Folder B\\RENAMED FILE.TXT"', "ok"),   # letter case
            ('ren "C:\\Folder B\\RENAMED FILE.TXT" "C:\\Folder B\\RENAMED FILE.TXT"', "err 0005"),
            ("ren56 C:\\FOLDER~1\\RENAME~1.TXT C:\\SHORT.TXT", "ok"),
        ])
        self.assertEqual({s: e.long for s, e in ref.listing(self.image).items()},
                         {"FOLDER~1": "Folder B", "SHORT.TXT": ""})
        self.assertEqual({s: e.long for s, e in ref.listing(self.image, "Folder B").items()},
                         {"AMOVED~1": "A moved"})
        self.assertEqual(ref.read(self.image, "SHORT.TXT"), b"12345678")


class VolumeFactsTest(FatTest):
    def test_free_space_and_label_from_the_volume(self):
        lines = self.script("free C:\\\nfree36 3\nfind C:\\*.* 8 8\nfind4e C:\\*.* 8\nvolinfo C:\\\n")
        free = ref.free_bytes(self.image) // 512
        self.assertEqual(lines[0], "ok 0000002C 00000001 00000200 %08X 00000B1F %08X 00000B1F %08X 00000B1F"
                         % (free, free, free))
        self.assertEqual(lines[1], "cf 0001 %04X 0200 0B1F" % free)
        self.assertRegex(lines[2], r'^   08 00000000 .* "KELDO" ""$')
        self.assertRegex(lines[4], r'^   08 00000000 \S+ "KELDO"$')
        self.assertEqual(lines[6], 'ok 4002 00FF 0104 "FAT"')

    def test_label_and_free_space_are_the_volumes_own(self):
        for option in (["--label", "C=OTHER"], ["--free", "C=1000"]):
            with self.subTest(option[0]):
                r = keldo([*self.drive_options(), *option, "C:\\ANY.COM"])
                self.assertEqual(r.status, 1)
                self.assertIn("%s for a disk image drive" % option[0], r.err)

    def test_fat32_reports_itself_and_keeps_fsinfo(self):
        self.format(32, 70000, extra=())
        lines = self.script("open C:\\F.BIN 2 0 12\nfill 5 12345\nclose 5\nmd C:\\D\nvolinfo C:\\\nfind C:\\*.* 8 8\n")
        self.assertEqual(lines[4], 'ok 4002 00FF 0104 "FAT32"')
        self.assertEqual(lines[5], "err 0002")   # no label entry
        self.assertClean()   # fsck.fat checks the FSInfo free count too, before it is read here
        with open(self.image, "rb") as f:
            f.seek(SECTOR + 0x1E8)
            free_count, _ = struct.unpack("<II", f.read(8))
        self.assertEqual(free_count * SECTOR, ref.free_bytes(self.image))

    def test_start_cluster_is_the_identity(self):
        ref.put(self.image, b"x" * 1500, "THREE.BIN")   # clusters 2 to 4
        lines = self.script("open C:\\THREE.BIN 0 0 1\nident 5\nopen C:\\NEW.TXT 2 0 12\nident 6\nwrite 6 y\n"
                            "ident 6\nsft 6\n")
        self.assertEqual([l.split()[1] for l in (lines[1], lines[3], lines[5])], ["0002", "0000", "0005"])
        self.assertRegex(lines[6], r'^ok refs=0001 mode=0002 attr=20 info=0002 size=00000001 name= "NEW     TXT"$')


class PartitionedDiskTest(FatTest):
    def test_first_fat_partition_of_a_hard_disk(self):
        # A partition table with a FAT16 partition from sector 2048 on.
        image = os.path.join(self.drive, "hd.img")
        sectors, start = 40 * 2048, 2048
        with open(image, "wb") as f:
            mbr = bytearray(SECTOR)
            mbr[0x1BE:0x1CE] = struct.pack("<B3sB3sII", 0x80, b"", 0x06, b"", start, sectors - start)
            mbr[510:] = b"\x55\xaa"
            f.write(mbr)
            f.truncate(sectors * SECTOR)
        import subprocess
        subprocess.run(["mkfs.fat", "-F", "16", "--offset", str(start), "-n", "PART", image,
                        str((sectors - start) // 2)], check=True, capture_output=True)
        self.image = image
        off = start * SECTOR
        self.volume = (off, (sectors - start) * SECTOR)
        ref.put(self.image, b"from mtools", "FROM.TXT", offset=off)
        lines = self.script('md C:\\Data\nopen "C:\\Data\\On a partition.txt" 2 0 12\nwrite 5 "a partition"\n'
                            "close 5\nopen C:\\FROM.TXT 0 0 1\nread 5 20\nfind C:\\*.* 8 8\n")
        self.assertEqual(lines[:6], ["ok", "ok 0005 0002", "ok 000B", "ok", "ok 0005 0001", 'ok 000B "from mtools"'])
        self.assertRegex(lines[6], r'"PART" ""$')
        self.assertEqual(ref.read(image, "Data/On a partition.txt", offset=off), b"a partition")


class SameSectorsTest(FatTest):
    """INT 13h, the block device driver and the file services in one run:
    what one writes the others read."""

    def drive_options(self):
        return ["--disk", "A=" + self.image, "--cwd", "A:\\"]

    def test_bios_and_file_services_agree(self):
        lines = self.script("open A:\\X.TXT 2 0 12\nwrite 5 hello\nident 5\nclose 5\n"
                            "rsec %X\nwsec %X 41\nopen A:\\X.TXT 0 0 1\nread 5 5\nclose 5\n"
                            % (DATA_144, DATA_144))
        self.assertEqual(lines[2].split()[1], "0002")
        self.assertEqual(lines[4], "ok 68 65 6C 6C 6F" + " 00" * 11)
        self.assertEqual(lines[7], 'ok 0005 "AAAAA"')

    def test_the_driver_reads_what_the_file_services_wrote(self):
        shutil.copy(program("disk_probe"), os.path.join(self.scripts, "PROBE.COM"))
        lines = self.script('open A:\\Y.TXT 2 0 12\nwrite 5 "from DOS"\nclose 5\nexec "read a %X 1" D:\\PROBE.COM\n'
                            % DATA_144)
        self.assertEqual(lines[3:5], ["status=0100 count=0001", b"from DOS".hex().upper() + "00" * 24])


if __name__ == "__main__":
    unittest.main()
