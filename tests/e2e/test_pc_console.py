"""keldo-pc's console services: 01h to 0Ch, handle I/O on CON, the key
delivery rule (a key is taken only when a program waits or polls with none
pending, so a flush never swallows later keys), and the character
services following redirected standard handles."""
import unittest
from keldo import DriveTest


class ConsoleTest(DriveTest):
    programs = ("pc_console",)

    def con(self, *tail, keys=None):
        return self.run_dos("C:\\PC_CONSOLE.COM", *tail, keys=keys)

    def test_character_services(self):
        r = self.con("chars", keys=b"abcd")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text,
                         "a01h=61 ZF=0\r\n"          # 01h echoes
                         "08h=62 ZF=0\r\n07h=63 ZF=0\r\n06h=64 ZF=0\r\n"
                         "06h-none=00 ZF=1\r\n"      # nothing there: ZF set, AL 0
                         "!       |\r\n"             # 02h expands a tab to column 8
                         "ab      c|\r\n")           # so does 09h

    def test_flush_takes_only_pending_keys(self):
        r = self.con("flush", keys=b"abcde")
        self.assertEqual(r.text,
                         "08h=61 ZF=0\r\n"
                         "0C08h=62 ZF=0\r\n"         # b was still to come: not flushed
                         "0Bh=FF ZF=0\r\n"           # c is now pending
                         "0C08h=64 ZF=0\r\n"         # and is flushed
                         "0C07h=65 ZF=0\r\n"
                         "0C02h=00 ZF=0\r\n"         # not an input function: only the flush
                         "0Bh-none=00 ZF=0\r\n")

    def test_buffered_input(self):
        cases = [
            # keys, maximum, lines, transcript
            (b"abc\b\bX\r", 10, 1, "abc\b \b\b \bX\r\ncount=02 bytes=61580DEE\r\n"),
            # At most the maximum less one characters; the rest rings the bell.
            (b"abcdef\r", 4, 1, "abc\x07\x07\x07\r\ncount=03 bytes=6162630DEE\r\n"),
            (b"\r", 1, 1, "\r\ncount=00 bytes=0DEE\r\n"),
            # Control characters show as ^X, a tab as blanks; backspace takes back their width.
            (b"\x01\t\bz\r", 10, 1, "^A      " + "\b \b" * 6 + "z\r\ncount=02 bytes=017A0DEE\r\n"),
            # Escape starts the line again below.
            (b"ab\x1bq\r", 10, 1, "ab\\\r\nq\r\ncount=01 bytes=710DEE\r\n"),
            # CR, LF and CR LF are one Enter each.
            (b"a\r\nb\nc\r", 10, 3, "a\r\ncount=01 bytes=610DEE\r\nb\r\ncount=01 bytes=620DEE\r\n"
                                    "c\r\ncount=01 bytes=630DEE\r\n"),
        ]
        for keys, maximum, lines, transcript in cases:
            with self.subTest(keys=keys, maximum=maximum):
                r = self.con("line", str(maximum), str(lines), keys=keys)
                self.assertEqual(r.status, 0, r.err)
                self.assertEqual(r.text, transcript)

    def test_buffered_input_with_no_room_reads_nothing(self):
        r = self.con("line", "0", keys=b"")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.text, "count=EE bytes=EE\r\n")

    def test_handle_reads_and_writes_on_con(self):
        r = self.con("con", keys=b"hello\r")
        self.assertEqual(r.status, 3)   # the third read waits for keys that never come
        self.assertEqual(r.text, "hello\r\nread 4:68656C6C\r\nread 3:6F0D0A\r\n")
        self.assertEqual(r.err, "keldo-pc: out of keys\n")
        r = self.con("con", keys=b"\x1a\r")
        self.assertIn("read 0:\r\nwritten\r\nwrite=0009\r\n", r.text)   # Ctrl-Z: end of input

    def test_device_information(self):
        r = self.con("ioctl")
        self.assertEqual(r.text,
                         "4400h handle 0 info=80D3\r\n4400h handle 1 info=80D3\r\n"
                         "4400h handle 2 info=80D3\r\n"
                         "4400h handle 3 info=8084\r\n4400h handle 4 info=8084\r\n"
                         "4400h handle 5 error=0006\r\n")

    def test_raw_mode(self):
        r = self.con("raw", keys=b"xyz")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text,
                         "4400h=80D3\r\n4401h-ok=1\r\n4400h-raw=80F3\r\n"
                         "a\tb|\r\n"                       # no tab expansion
                         "raw read 3:78797A\r\n"            # three keys, no echo, no Enter needed
                         "4401h-dh-error=000D\r\n4400h-cooked=80D3\r\n"
                         "a       b|\r\n")

    def test_duplicated_handles(self):
        r = self.con("dup")
        self.assertEqual(r.text,
                         "45h=0005\r\nthrough the copy\r\n46h-ok=1\r\nthrough handle 7\r\n"
                         "close7=1\r\nclose7-again=0006\r\n"
                         "write-closed=0006\r\n"       # and 02h's X went nowhere
                         "46h-same=1\r\n46h-bad=0006\r\n")

    def test_character_services_follow_redirected_handles(self):
        self.write("IN.TXT", b"xy\tz\rq")
        r = self.con("redirect", keys=b"K")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(self.read("OUT.TXT"), b"A\tBCD")
        self.assertEqual(r.text,
                         "output back\r\n4400h-file-device-bit=00\r\n"
                         "x01h=78 ZF=0\r\n08h=79 ZF=0\r\n0Bh=FF ZF=0\r\n"
                         "        z\r\n0Ah count=02\r\n"
                         "07h=71 ZF=0\r\n0Bh-end=00 ZF=0\r\n"
                         "07h-end=1A ZF=0\r\n"           # past the end: Ctrl-Z
                         "keyboard 08h=4B ZF=0\r\n")

    def test_polling_after_the_last_key_ends_the_run(self):
        r = self.con("poll", keys=b"a")
        self.assertEqual(r.status, 3)
        self.assertEqual(r.text, "key=1E61\r\n")
        self.assertEqual(r.err, "keldo-pc: out of keys\n")


if __name__ == "__main__":
    unittest.main()
