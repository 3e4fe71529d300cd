"""keldo-pc at a terminal (a pseudo-terminal here): raw keys in, console
output out, cursor keys as extended keys, the terminal's Backspace as the
PC's, and Ctrl-] to leave."""
import fcntl
import os
import shutil
import select
import struct
import subprocess
import termios
import time
import unittest
from keldo import KELDO_PC, DriveTest, program


# The terminal starts blank with the cursor at the top (a terminal of more
# rows than the screen also scrolls at the screen's last row) and ends with
# the cursor on the row below the screen's cursor.
START = b"\x1b[H\x1b[2J\x1b[1;25r\x1b[H"


def end(row):
    return b"\x1b[r\x1b[%d;1H\r\n" % row


class TerminalTest(DriveTest):
    programs = ("pc_keys", "pc_bios", "pc_fault", "pc_cp437", "pc_console")

    def run_at_terminal(self, args, typed, wait_for):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 100, 0, 0))
        p = subprocess.Popen([KELDO_PC, "--drive", "C=" + self.drive] + args,
                             stdin=slave, stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        out = b""
        try:
            # Keys typed before keldo-pc has the terminal in raw mode would
            # be the terminal's own.
            deadline = time.monotonic() + 30
            while (termios.tcgetattr(master)[3] & termios.ICANON and p.poll() is None
                   and time.monotonic() < deadline):
                time.sleep(0.01)
            for keys, expected in zip(typed, wait_for):
                os.write(master, keys)
                deadline = time.monotonic() + 30
                while expected not in out and time.monotonic() < deadline:
                    ready, _, _ = select.select([master], [], [], 0.5)
                    if ready:
                        try:
                            out += os.read(master, 4096)
                        except OSError:
                            break
            status = p.wait(timeout=30)
            while True:   # what is left
                ready, _, _ = select.select([master], [], [], 0.2)
                if not ready:
                    break
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
        finally:
            os.close(master)
            if p.poll() is None:
                p.kill()
        return status, out, p.stderr.read()

    def test_keys_and_leaving(self):
        status, out, err = self.run_at_terminal(
            ["C:\\PC_KEYS.COM"],
            [b"a", b"\x1b[A", b"\x7f", b"\x1d"],
            [b"key 0061\r\n", b"key 0048\r\n", b"key 0008\r\n", b""])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, START + b"key 0061\r\nkey 0000\r\nkey 0048\r\nkey 0008\r\n" + end(5))
        self.assertEqual(err, b"")

    def test_leaving_typed_ahead(self):
        # Ctrl-] already there when the program first asks for a key.
        status, out, err = self.run_at_terminal(["C:\\PC_KEYS.COM"], [b"\x1d"], [b""])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, START + end(1))

    def test_leaving_a_program_that_never_reads_the_keyboard(self):
        status, out, err = self.run_at_terminal(["C:\\PC_FAULT.COM", "loop"], [b"", b"x\x1d"],
                                                [b"before the fault\r\n", b""])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, START + b"before the fault\r\n" + end(2))
        self.assertEqual(err, b"")

    def test_leaving_a_line_read_from_a_huge_file(self):
        # 0Ah reads a redirected input up to its CR however far that is: in a
        # file of a gigabyte of zero bytes, Ctrl-] must still be heard.
        shutil.copy(program("shell"), self.path("SHELL.COM"))
        with open(self.path("ZEROS"), "wb") as f:
            f.truncate(1 << 30)
        status, out, err = self.run_at_terminal(["C:\\SHELL.COM"], [b"", b"pc_console line 10 < zeros\r", b"\x1d"],
                                                [b"C>", b"zeros\r\n", b""])
        self.assertEqual(status, 0, err)

    def test_clearing_the_screen_clears_the_terminal(self):
        status, out, err = self.run_at_terminal(["C:\\PC_BIOS.COM", "c"], [b""], [b"x"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, START + b"\x1b[H\x1b[2J\x1b[2;1Hx" + end(2))

    def test_code_page_437_shows_as_utf8(self):
        high = bytes(range(0x80, 0x100))
        status, out, err = self.run_at_terminal(["C:\\PC_CP437.COM"], [b""], [b"\x1b[K"])
        self.assertEqual(status, 0, err)
        drawn = "\u2500" * 3   # the row the BIOS wrote, drawn again
        self.assertEqual(out, START + high.decode("cp437").encode() + b"\r\n" +
                         b"\x1b[3;1H" + drawn.encode() + b"\x1b[K\x1b[3;1H" + end(3))
        # Not at a terminal: the bytes themselves.
        r = self.run_dos("C:\\PC_CP437.COM")
        self.assertEqual(r.out, high + b"\r\n")

    def test_ctrl_c_is_the_dos_ctrl_c(self):
        status, out, err = self.run_at_terminal(["C:\\PC_KEYS.COM"], [b"b", b"\x03"], [b"key 0062\r\n", b"^C\r\n"])
        self.assertEqual(status, 0)   # the first program ended by its default INT 23h handler
        self.assertEqual(out, START + b"key 0062\r\n^C\r\n" + end(3))
        # Typed ahead, the Ctrl-C is seen at the next console output: the
        # key before it is read, its report is not written.
        status, out, err = self.run_at_terminal(["C:\\PC_KEYS.COM"], [b"b\x03"], [b"^C\r\n"])
        self.assertEqual(status, 0)
        self.assertEqual(out, START + b"^C\r\n" + end(2))


if __name__ == "__main__":
    unittest.main()
