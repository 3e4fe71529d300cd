"""The shell's output layer driven on its own by sh_output.com: page-by-page
output, the messages for DOS error codes, the country date layouts and the
video page."""
import unittest
from keldo import DriveTest

PAUSE = "Press any key to continue . . . "


def lines(first, last):
    return "".join("line %03d\r\n" % i for i in range(first, last + 1))


class PagerTest(DriveTest):
    programs = ("sh_output",)

    def page(self, *tail, keys=b"", options=()):
        return self.run_dos("C:\\SH_OUTPUT.COM", "page", *tail, keys=keys, options=options)

    def test_pauses_on_the_screen(self):
        # The first pause after rows - 1 lines; its own line end is the first
        # line of the next page, so the next pause comes rows - 2 lines later.
        cases = [
            # (lines, rows, keys, expected transcript before "tail")
            (23, 25, b"", lines(1, 23)),
            (24, 25, b"x", lines(1, 24) + PAUSE + "x\r\n"),
            (30, 25, b"x", lines(1, 24) + PAUSE + "x\r\n" + lines(25, 30)),
            (60, 25, b"ab", lines(1, 24) + PAUSE + "a\r\n" + lines(25, 47) + PAUSE + "b\r\n" + lines(48, 60)),
            (45, 43, b"q", lines(1, 42) + PAUSE + "q\r\n" + lines(43, 45)),
        ]
        counts = {23: 23, 24: 1, 30: 7, 60: 14, 45: 4}
        for split in ((), ("split",)):
            for n, rows, keys, expected in cases:
                with self.subTest(lines=n, rows=rows, split=split):
                    r = self.page(str(n), *split, keys=keys, options=("--rows", str(rows)))
                    self.assertEqual(r.status, 0, r.err)
                    self.assertEqual(r.text, expected + "tail|count %d\r\n" % counts[n])

    def test_screens_without_a_usable_row_count(self):
        # A BIOS that keeps no row count (the byte is 0) has 25 rows; a count
        # of 2 rows still lets the pager make progress, a line per page.
        r = self.page("30", "bda=0", keys=b"x")
        self.assertEqual(r.text, lines(1, 24) + PAUSE + "x\r\n" + lines(25, 30) + "tail|count 7\r\n")
        r = self.page("5", "bda=1", keys=b"abcd")
        self.assertEqual(r.text, lines(1, 2) + "".join(
            PAUSE + k + "\r\n" + lines(i, i) for k, i in zip("abc", (3, 4, 5))) + PAUSE + "d\r\ntail|count 1\r\n")

    def test_no_pause_into_a_file(self):
        r = self.page("60", "file")   # no keys: a pause would end the run
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text, "")
        # The count wraps at the page length all the same, without a pause line.
        self.assertEqual(self.read("PAGED.TXT").decode("latin-1"), lines(1, 60) + "tail|count 12\r\n")


class EmptyTextTest(DriveTest):
    programs = ("sh_output",)

    def test_no_write_for_an_empty_text(self):
        # DOS cuts a file where a write of no bytes is made.
        self.write("KEEP.TXT", "abcdef")
        r = self.run_dos("C:\\SH_OUTPUT.COM", "empty")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(self.read("KEEP.TXT"), b"abcdef")


class DosErrorMessageTest(DriveTest):
    programs = ("sh_output",)

    def test_codes_with_and_without_messages(self):
        r = self.run_dos("C:\\SH_OUTPUT.COM", "errors")
        self.assertEqual(r.status, 0, r.err)
        messages = {2: "file not found", 3: "invalid directory", 5: "access denied",
                    16: "cannot remove current directory"}
        self.assertEqual(r.text, "".join("%d:%s\r\n" % (c, messages.get(c, "")) for c in range(19)))


class CountryLayoutTest(DriveTest):
    programs = ("sh_output",)

    def test_layout_and_field_order_by_country(self):
        cases = [
            (1, "1 [mm/dd/yyyy hh:mm:ss.00] [hh:mm:ss.00] mdy"),
            (2, "2 [yyyy-mm-dd HH:mm:ss,00] [HH:mm:ss,00] ymd"),
            (41, "41 [dd.mm.yyyy HH,mm,ss.00] [HH,mm,ss.00] dmy"),
            (49, "49 [dd.mm.yyyy HH:mm:ss,00] [HH:mm:ss,00] dmy"),
            (358, "358 [dd.mm.yyyy HH.mm.ss,00] [HH.mm.ss,00] dmy"),
            (7, "1 [mm/dd/yyyy hh:mm:ss.00] [hh:mm:ss.00] mdy"),   # not in the table: the first entry
        ]
        for country, expected in cases:
            with self.subTest(country=country):
                r = self.run_dos("C:\\SH_OUTPUT.COM", "country", options=("--country", str(country)))
                self.assertEqual(r.status, 0, r.err)
                self.assertEqual(r.text, expected + "\r\n")


class VideoPageTest(DriveTest):
    programs = ("sh_output",)

    def test_select_page_zero_shows_page_0_again(self):
        r = self.run_dos("C:\\SH_OUTPUT.COM", "video")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text, "1 0\r\n")


if __name__ == "__main__":
    unittest.main()
