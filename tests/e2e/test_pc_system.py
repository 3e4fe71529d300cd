"""keldo-pc's system services, BIOS and clock: version and switches,
country information, drives, the list of lists and the system file table,
name parsing, the disk transfer area; the video BIOS on the text screen,
the keyboard BIOS, the data area, and a clock that runs the same way on
every run when it is given a start."""
import os
import unittest
from keldo import DriveTest


def facts(text):
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line and " " not in line.split("=")[0])


class SystemTest(DriveTest):
    programs = ("pc_system",)

    def test_version_and_switches(self):
        r = self.run_dos("C:\\PC_SYSTEM.COM", "s")
        f = facts(r.text)
        expected = {"30h-ax": "0A07", "3000h-psp-version": "0A07", "3300h": "00", "3300h-on": "01",
                    "3302h-old": "01", "3300h-off": "00", "3305h": "03", "3306h-bx": "0A07",
                    "3700h": "2F", "3700h-set": "2D", "54h": "00", "54h-on": "01", "54h-off": "00"}
        for name, value in expected.items():
            self.assertEqual(f[name], value, name)

    def test_country_information(self):
        us = "000024000000002C002E002D003A000002002C0000000000000000000000EE"
        de = "0100444D0000002E002C002E003A000302013B0000000000000000000000EE"
        fi = "01006D6B00000020002C002E002E000302013B0000000000000000000000EE"
        cases = [
            ([], "38h AL=00 BX=0001 " + us),
            (["--country", "49"], "38h AL=00 BX=0031 " + de),
            # A country without an entry of its own reads with the first layout.
            (["--country", "7"], "38h AL=00 BX=0007 " + us),
        ]
        for options, first in cases:
            with self.subTest(options=options):
                r = self.run_dos("C:\\PC_SYSTEM.COM", "c", options=options)
                self.assertEqual(r.text,
                                 first + "\r\ncase-map-a=61\r\n"
                                 "38h AL=31 BX=0031 " + de + "\r\ncase-map-a=61\r\n"
                                 "38h AL=07 error=0002\r\n"
                                 "38h AL=FF BX=0166 " + fi + "\r\ncase-map-a=61\r\n")

    def test_drives(self):
        r = self.run_dos("C:\\PC_SYSTEM.COM", "d")
        self.assertEqual(r.text, "19h=02\r\n0Eh-count=05\r\n0Eh-bad-keeps=02\r\n")
        r = self.run_dos("C:\\PC_SYSTEM.COM", "d", options=["--drive", "G=" + self.drive])
        self.assertIn("0Eh-count=07\r\n", r.text)

    def test_list_of_lists_and_system_file_table(self):
        r = self.run_dos("C:\\PC_SYSTEM.COM", "l")
        self.assertEqual(r.text,
                         "first-mcb-kind=4D\r\n"
                         "sft-blocks=0002\r\nsft-entries=0064\r\n"
                         "entry1-name=[CON        ]\r\nentry1-refs=0003\r\nentry1-devinfo=80D3\r\n"
                         "jft0-2=010101\r\n"
                         "entry1-refs-after-45h=0004\r\n")

    def test_parse_file_name(self):
        r = self.run_dos("C:\\PC_SYSTEM.COM", "p")
        self.assertEqual(r.text,
                         "2901 [foo.txt rest] AL=00 used=7 fcb=00:FOO     TXT\r\n"
                         "2901 [  ,c:Bar.c] AL=00 used=10 fcb=03:BAR     C  \r\n"
                         "2901 [a*.?x] AL=01 used=5 fcb=00:A????????X \r\n"
                         "2901 [q:file] AL=FF used=6 fcb=11:FILE       \r\n"
                         "2901 [verylongname.extension] AL=00 used=22 fcb=00:VERYLONGEXT\r\n"
                         "2901 [.] AL=00 used=1 fcb=00:           \r\n"
                         "2901 [] AL=00 used=0 fcb=00:           \r\n"
                         "2901 [] AL=00 used=0 fcb=03:ZZZZZZZZZZZ\r\n"
                         "2901 [x.] AL=00 used=2 fcb=03:X          \r\n"
                         "2901 [;foo] AL=00 used=0 fcb=00:           \r\n"
                         "2901 [+foo] AL=00 used=4 fcb=00:FOO        \r\n")

    def test_transfer_area_and_current_process(self):
        r = self.run_dos("C:\\PC_SYSTEM.COM", "t")
        self.assertEqual(r.text, "2Fh-default-ok=1\r\n2Fh-set-ok=1\r\n51h-62h=1\r\n")


class BufferTest(DriveTest):
    programs = ("pc_buffers",)

    def test_where_services_write_a_buffer(self):
        # In the ROM area what a service writes is lost, as the CPU's own
        # writes to ROM are on a PC; at the end of a segment it goes on at
        # the start of that segment, never into the memory behind it.
        self.write("DATA.TXT", "x" * 300)
        os.makedirs(self.path("SUBDIR1", "SUBDIR2"))
        r = self.run_dos("C:\\PC_BUFFERS.COM", options=["--cwd", "C:\\SUBDIR1\\SUBDIR2"])
        self.assertEqual((r.status, r.err), (0, ""))
        names = ["3Fh", "47h", "4Eh", "714Eh", "2901h", "38h", "60h", "71A6h", "7303h", "71A7h"]
        self.assertEqual(r.text, "".join(name + " ok, ROM kept, wrapped in its segment\r\n" for name in names))


class BiosTest(DriveTest):
    programs = ("pc_bios",)

    def test_video_services_on_the_screen(self):
        for rows in (25, 43, 50):
            with self.subTest(rows=rows):
                r = self.run_dos("C:\\PC_BIOS.COM", "v", options=["--rows", str(rows)], screen=True)
                self.assertEqual(r.status, 0, r.err)
                report = ("0Fh=5003\r\n"
                          "page=00 rows-1=%02X cols=0050 1130h-dl=%02X\r\n" % (rows - 1, rows - 1) +
                          "02h=8,10 09h=8,10 0Eh=22,0 page1=2,3\r\n"
                          "08h=1E58 0Ah=1E5A page-05h=01\r\n")
                self.assertEqual(r.text, "tele\btype\r\n" + report)   # teletype output is on stdout too
                screen = r.screen.split("\n")
                self.assertEqual(len(screen), rows + 2)
                self.assertEqual(screen[:4], report.split("\r\n")[:4])
                self.assertEqual(screen[4:23], [
                    "", "", "", "",
                    "          XXX",          # 8: 09h, three times
                    "ZZ",                     # 9: 0Ah over 09h's cell
                    "BBBBB", "CCCCC", "",     # 10-12: scrolled up by one
                    "",
                    "", "aaaaa",              # 14-15: scrolled down by one
                    "",
                    "*****           ****",   # 17: a window blanked with 0 lines
                    "", "", "",
                    "teltype",                # 21: BS in teletype output
                    ""])
                self.assertEqual(screen[-2], "cursor 4 0")

    def test_data_area_and_machine(self):
        r = self.run_dos("C:\\PC_BIOS.COM", "m")
        self.assertEqual(r.text, "int11=0021\r\nint12=0280\r\ndiskette-table=DF022502121BFF6CF60F08\r\n")

    def test_keyboard(self):
        r = self.run_dos("C:\\PC_BIOS.COM", "k", keys=b"k\x03")
        self.assertEqual(r.text, "16h-01h-zf=0\r\n16h-01h-ax=256B\r\n16h-01h-again=256B\r\n"
                                 "16h-00h=256B\r\n16h-00h-ctrl-c=2E03\r\n")

    def test_tick_count_follows_the_clock(self):
        r = self.run_dos("C:\\PC_BIOS.COM", "t", options=["--clock", "2024-05-06T07:08:09"])
        f = facts(r.text)
        ticks = int(f["1Ah-ticks"], 16)
        self.assertEqual(ticks, (7 * 3600 + 8 * 60 + 9) * 1193180 // 65536)
        self.assertEqual(f["bda-ticks"], f["1Ah-ticks"])
        self.assertGreater(int(f["bda-ticks-later"], 16), ticks)


class ClockTest(DriveTest):
    programs = ("pc_clock",)

    def test_setting_and_passing_midnight(self):
        r = self.run_dos("C:\\PC_CLOCK.COM", options=["--clock", "2024-02-28T12:00:00"])
        self.assertEqual(r.status, 0, r.err)
        lines = r.text.split("\r\n")
        self.assertEqual(lines[0], "start=2024-02-28 day 3 12:00:00.00")
        self.assertTrue(lines[1].startswith("later=2024-02-28 day 3 12:00:01."))
        self.assertEqual(lines[2:14], [
            "2Bh 2023-2-29 AL=FF", "2Bh 1979-12-31 AL=FF", "2Bh 2100-1-1 AL=FF", "2Bh 2024-13-1 AL=FF",
            "2Bh 2024-4-31 AL=FF", "2Bh 2024-0-1 AL=FF", "2Bh 2024-2-29 AL=00",
            "2Dh 24:0:0.0 AL=FF", "2Dh 23:60:0.0 AL=FF", "2Dh 23:59:60.0 AL=FF", "2Dh 23:59:59.100 AL=FF",
            "2Dh 23:59:59.99 AL=00"])
        self.assertEqual(lines[14], "bda-ticks-at-set=001800AF")
        self.assertTrue(lines[15].startswith("past-midnight=2024-03-01 day 5 00:00:00."))
        self.assertEqual(lines[16:18], ["1Ah-midnight=01", "1Ah-ticks-small=1"])

    def test_runs_repeat_exactly(self):
        options = ["--clock", "2001-12-25T23:59:58", "--count-instructions"]
        first = self.run_dos("C:\\PC_CLOCK.COM", options=options)
        second = self.run_dos("C:\\PC_CLOCK.COM", options=options)
        self.assertEqual(first.out, second.out)
        self.assertEqual(first.err, second.err)
        self.assertRegex(first.err, r"^instructions: \d+\n$")
        self.assertIn("start=2001-12-25 day 2 23:59:58.00", first.text)
        self.assertIn("later=2001-12-25 day 2 23:59:59.", first.text)


if __name__ == "__main__":
    unittest.main()
