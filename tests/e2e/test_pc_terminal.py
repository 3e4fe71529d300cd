"""keldo-pc at a terminal, here a pseudo-terminal read by a terminal
emulator (pyte): the PC's screen drawn there cell by cell with its colours
and cursor, whatever wrote it; a resize and a terminal too small; raw keys
in, the terminal's keys as the BIOS's scan codes, the terminal's Backspace
as the PC's, Ctrl-] to leave with the terminal as it was."""
import fcntl
import os
import select
import shutil
import struct
import subprocess
import sys
import termios
import time
import unittest
from keldo import KELDO_PC, DriveTest, program

try:
    import pyte
except ImportError:   # the Debian package, for a Python of its own
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

# The PC's colours as pyte names the terminal's (brown is yellow).
COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


class TerminalScreen(pyte.Screen):
    """pyte's screen, with what it lacks of what ncurses sends: a character
    repeated (REP), scrolling by lines (SU, SD), the bright colours as
    colours of their own ("brightred"), and blinking, which pyte 0.8 does
    not keep: it is kept here in the strikethrough flag, which keldo-pc
    never sends."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.last = " "

    def draw(self, data):
        super().draw(data)
        if data:
            self.last = data[-1]

    def repeat_last(self, count=1, *rest, **kwargs):
        self.draw(self.last * max(count, 1))

    def scroll_by(self, count, up):
        y = self.cursor.y
        top, bottom = self.margins or (0, self.lines - 1)
        self.cursor.y = bottom if up else top
        for _ in range(max(count, 1)):
            self.index() if up else self.reverse_index()
        self.cursor.y = y

    def scroll_up(self, count=1, *rest, **kwargs):
        self.scroll_by(count, True)

    def scroll_down(self, count=1, *rest, **kwargs):
        self.scroll_by(count, False)

    def select_graphic_rendition(self, *attrs, **kwargs):
        attrs = list(attrs) or [0]
        while attrs:
            a = attrs.pop(0)
            if a in (38, 48) and attrs:   # 38;5;N: a colour of 256
                group = [a] + attrs[:2]
                del attrs[:2]
                super().select_graphic_rendition(*group)
            elif 90 <= a <= 97:
                self.cursor.attrs = self.cursor.attrs._replace(fg="bright" + pyte.graphics.FG_ANSI[a - 60])
            elif 100 <= a <= 107:
                self.cursor.attrs = self.cursor.attrs._replace(bg="bright" + pyte.graphics.BG_ANSI[a - 60])
            elif a in (5, 25):
                self.cursor.attrs = self.cursor.attrs._replace(strikethrough=a == 5)
            else:
                super().select_graphic_rendition(a)


class TerminalStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last", S="scroll_up", T="scroll_down")


_capabilities = {}


def capability(term, name):
    """What the terminal's description says a key sends."""
    if (term, name) not in _capabilities:
        p = subprocess.run(["tput", "-T", term, name], capture_output=True)
        _capabilities[term, name] = p.stdout if p.returncode == 0 else None
    return _capabilities[term, name]


def take_controlling_terminal():
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Terminal:
    """keldo-pc at a pseudo-terminal of rows x columns that is its
    controlling terminal (so that a resize signals it), read by pyte."""

    def __init__(self, args, rows=40, columns=100, term="xterm-256color", cwd=None, stderr_here=False,
                 keldo_pc=KELDO_PC, stdout=None):
        self.term = term
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.modes = termios.tcgetattr(slave)
        env = dict(os.environ, TERM=term)
        self.process = subprocess.Popen([keldo_pc] + list(args), stdin=slave, stdout=stdout or slave,
                                        stderr=slave if stderr_here else subprocess.PIPE, env=env, cwd=cwd,
                                        start_new_session=True, preexec_fn=take_controlling_terminal)
        os.close(slave)
        self.screen = TerminalScreen(columns, rows)
        self.stream = TerminalStream(self.screen)
        self.output = b""
        self.status = None

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                return
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            self.output += chunk
            self.stream.feed(chunk)

    def wait(self, shown, timeout=30):
        """Reads the terminal until shown(self) holds, or a text is on it."""
        test = shown if callable(shown) else lambda t: any(shown in line for line in t.screen.display)
        end = time.monotonic() + timeout
        while not test(self) and time.monotonic() < end:
            self.pump(0.05)
        return test(self)

    def wait_raw(self):
        """Until keldo-pc has the terminal in raw mode: keys typed before
        that would be the terminal's own."""
        end = time.monotonic() + 30
        while (termios.tcgetattr(self.master)[3] & termios.ICANON and self.process.poll() is None
               and time.monotonic() < end):
            time.sleep(0.01)

    def type(self, keys):
        os.write(self.master, keys)

    def key(self, name):
        s = capability(self.term, name)
        assert s, (self.term, name)
        return s

    def resize(self, rows, columns):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.screen.resize(rows, columns)

    def row(self, r):
        return self.screen.display[r].rstrip()

    def rows(self, n):
        return [self.row(r) for r in range(n)]

    def cell(self, r, c):
        return self.screen.buffer[r][c]

    def finish(self, timeout=30):
        """Waits for keldo-pc to end; its status, and stderr when piped."""
        end = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        if self.process.poll() is None:
            self.process.kill()
        self.status = self.process.wait()
        self.pump(0.3)
        self.modes_after = termios.tcgetattr(self.master)
        os.close(self.master)
        err = ""
        if self.process.stderr:
            err = self.process.stderr.read().decode("latin-1")
            self.process.stderr.close()
        return self.status, err


def fg(cell):
    return cell.fg, cell.bold


class TerminalTest(DriveTest):
    programs = ("pc_keys", "pc_bios", "pc_fault", "pc_cp437", "pc_console", "pc_video", "shell")

    def start(self, args, **kwargs):
        t = Terminal(["--drive", "C=" + self.drive] + args, **kwargs)
        self.addCleanup(lambda: t.process.poll() is None and t.process.kill())
        t.wait_raw()
        return t

    def test_keys_and_leaving(self):
        # Keys through the description of each terminal: an arrow comes as
        # an extended key, the terminal's Backspace as 08h, Ctrl-] leaves.
        for term in ("xterm-256color", "linux"):
            with self.subTest(term=term):
                t = self.start(["C:\\PC_KEYS.COM"], term=term)
                t.type(b"a")
                self.assertTrue(t.wait("key 0061"))
                t.type(t.key("kcuu1"))
                self.assertTrue(t.wait("key 0048"))
                t.type(t.key("kbs"))
                self.assertTrue(t.wait("key 0008"))
                t.type(b"\x1d")
                status, err = t.finish()
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(t.rows(5), ["key 0061", "key 0000", "key 0048", "key 0008", ""])

    def test_function_and_cursor_keys_as_scan_codes(self):
        # xterm's description numbers F13 up as F1 to F12 with Shift, Ctrl
        # and Alt; the cursor keys with a modifier have names of their own.
        cases = [("kf1", "3B"), ("kf10", "44"), ("kf11", "85"), ("kf12", "86"), ("kf13", "54"),
                 ("kf24", "88"), ("kf25", "5E"), ("kf49", "68"), ("kf60", "8C"), ("khome", "47"),
                 ("kend", "4F"), ("kpp", "49"), ("knp", "51"), ("kich1", "52"), ("kdch1", "53"),
                 ("kcub1", "4B"), ("kcuf1", "4D"), ("kcud1", "50"), ("kUP5", "8D"), ("kLFT5", "73"),
                 ("kDC3", "A3"), ("kcbt", "0F")]
        for first in range(0, len(cases), 10):   # a screen of them at a time
            chunk = cases[first:first + 10]
            t = self.start(["C:\\PC_KEYS.COM"])
            expected = []
            for name, scan in chunk:
                t.type(t.key(name))
                expected += ["key 0000", "key 00" + scan]
            self.assertTrue(t.wait(lambda t: t.row(len(expected) - 1) != ""))
            t.type(b"\x1b")   # Escape alone, after the time a sequence may take
            self.assertTrue(t.wait("key 001B"))
            t.type(b"\x1d")
            status, err = t.finish()
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(t.rows(len(expected)), expected)

    def test_keys_of_the_enhanced_keyboard(self):
        # F11, a, Ctrl-Up, b from a key file: 01h drops F11 and shows a,
        # which 00h takes; 11h and 10h give Ctrl-Up, and then b.
        r = self.run_dos("C:\\PC_VIDEO.COM", "k", keys=b"\x00\x85a\x00\x8db")
        self.assertEqual(r.text, "01h=1E61\r\n00h=1E61\r\n11h=8D00\r\n10h=8D00\r\n10h=3062\r\n")

    def test_keys_at_a_terminal_with_the_transcript_elsewhere(self):
        # Standard output a file: the transcript as ever, the keys from the
        # terminal through its description all the same.
        with open(self.path("transcript"), "wb") as out:
            t = self.start(["C:\\PC_KEYS.COM"], stdout=out)
            t.type(t.key("kcuu1"))
            t.type(b"\x1bz")   # Escape and a key that make no sequence: both
            t.type(t.key("kf1"))
            time.sleep(0.5)
            t.type(b"\x1d")
            status, err = t.finish()
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.read("transcript"), b"key 0000\r\nkey 0048\r\nkey 001B\r\nkey 007A\r\n"
                                                  b"key 0000\r\nkey 003B\r\n")
        self.assertEqual(t.modes_after, t.modes)
        self.assertNotIn(b"key", t.output)   # the terminal has the keypad's modes only

    def test_leaving_typed_ahead(self):
        # Ctrl-] already there when the program first asks for a key.
        t = self.start(["C:\\PC_KEYS.COM"])
        t.type(b"\x1d")
        status, err = t.finish()
        self.assertEqual((status, err), (0, ""))

    def test_leaving_a_program_that_never_reads_the_keyboard(self):
        t = self.start(["C:\\PC_FAULT.COM", "loop"])
        self.assertTrue(t.wait("before the fault"))
        t.type(b"x\x1d")
        status, err = t.finish()
        self.assertEqual((status, err), (0, ""))

    def test_leaving_a_line_read_from_a_huge_file(self):
        # 0Ah reads a redirected input up to its CR however far that is: in a
        # file of a gigabyte of zero bytes, Ctrl-] must still be heard.
        with open(self.path("ZEROS"), "wb") as f:
            f.truncate(1 << 30)
        t = self.start(["C:\\SHELL.COM"])
        self.assertTrue(t.wait("C>"))
        t.type(b"pc_console line 10 < zeros\r")
        self.assertTrue(t.wait("zeros"))
        t.type(b"\x1d")
        status, err = t.finish()
        self.assertEqual(status, 0, err)

    def test_leaving_gives_the_terminal_back_with_the_last_screen(self):
        t = self.start(["C:\\SHELL.COM"], rows=30, stderr_here=True)
        self.assertTrue(t.wait("C>"))
        t.type(b"echo the last line\r")
        self.assertTrue(t.wait(lambda t: t.row(8) == "C>"))
        t.type(b"\x1d")
        status, _ = t.finish()
        self.assertEqual(status, 0)
        # The terminal's modes as they were, the screen still there, the
        # cursor on the row below it and shown.
        self.assertEqual(t.modes_after, t.modes)
        self.assertEqual(t.rows(9)[5:], ["C>echo the last line", "the last line", "", "C>"])
        self.assertEqual((t.screen.cursor.y, t.screen.cursor.x, t.screen.cursor.hidden), (9, 0, False))
        # And where the keys ran out: the diagnostic follows the screen.
        t = self.start(["--keys", self.write("keys", "echo typed\r"), "C:\\SHELL.COM"], rows=30,
                       stderr_here=True)
        status, _ = t.finish()
        self.assertEqual(status, 3)
        self.assertEqual(t.rows(10)[5:], ["C>echo typed", "typed", "", "C>", "keldo-pc: out of keys"])
        self.assertEqual((t.screen.cursor.y, t.screen.cursor.x), (10, 0))
        self.assertEqual(t.modes_after, t.modes)

    def test_colours_and_the_cursor(self):
        t = self.start(["C:\\PC_VIDEO.COM", "c"])
        self.assertTrue(t.wait(lambda t: t.row(6).strip() == "hi" and t.screen.cursor.y == 7))
        for fg_, name in enumerate(COLOURS * 2):
            c = t.cell(0, fg_ * 2)
            bright = "bright" if fg_ >= 8 else ""
            self.assertEqual((c.data, c.fg, c.bg, c.bold), (chr(ord("A") + fg_), bright + name, "black", False))
        for bg, name in enumerate(COLOURS):
            c = t.cell(1, bg * 2)
            self.assertEqual((c.data, c.fg, c.bg), (chr(ord("a") + bg), "white", name))
        blinking = t.cell(2, 0)
        self.assertEqual((blinking.data, blinking.fg, blinking.bg, blinking.strikethrough),
                         ("B", "brightbrown", "blue", True))
        # What the BIOS wrote at the cursor it was given, and the cursor.
        self.assertEqual(t.row(5), " " * 10 + "XXX")
        for col in (10, 11, 12):
            self.assertEqual((t.cell(5, col).fg, t.cell(5, col).bg), ("brightbrown", "blue"))
        self.assertEqual(t.row(6), " " * 20 + "hi")
        self.assertEqual((t.cell(6, 20).fg, t.cell(6, 20).bg), ("white", "black"))
        self.assertEqual((t.screen.cursor.y, t.screen.cursor.x, t.screen.cursor.hidden), (7, 30, False))
        t.type(b" ")
        self.assertTrue(t.wait(lambda t: t.screen.cursor.hidden))
        t.type(b" ")   # blinking off: a bright background
        self.assertTrue(t.wait(lambda t: t.cell(2, 0).bg == "brightblue"))
        self.assertFalse(t.cell(2, 0).strikethrough)
        t.type(b" ")
        status, err = t.finish()
        self.assertEqual((status, err), (0, ""))

    def test_eight_colours_show_bright_as_bold(self):
        t = self.start(["C:\\PC_VIDEO.COM", "c"], term="linux")
        self.assertTrue(t.wait(lambda t: t.row(6).strip() == "hi"))
        for fg_ in range(16):
            self.assertEqual(fg(t.cell(0, fg_ * 2)), (COLOURS[fg_ % 8], fg_ >= 8))
        t.type(b"   ")
        self.assertEqual(t.finish()[0], 0)

    def test_pages_forty_columns_monochrome_and_graphics(self):
        t = self.start(["C:\\PC_VIDEO.COM", "p"])
        self.assertTrue(t.wait(lambda t: t.row(0) == "page one"))
        t.type(b" ")
        self.assertTrue(t.wait(lambda t: t.row(0) == "page two"))
        t.type(b" ")
        self.assertTrue(t.wait(lambda t: t.row(0) == "page one"))
        t.type(b" ")
        self.assertEqual(t.finish()[0], 0)

        t = self.start(["C:\\PC_VIDEO.COM", "f"])
        digits = "0123456789" * 5
        self.assertTrue(t.wait(lambda t: t.rows(2) == [digits[:40], digits[40:]]), t.rows(2))
        t.type(b" ")
        self.assertEqual(t.finish()[0], 0)

        t = self.start(["C:\\PC_VIDEO.COM", "m"])
        self.assertTrue(t.wait(lambda t: t.row(0) == "URH N"), t.rows(1))
        u, r, h = t.cell(0, 0), t.cell(0, 1), t.cell(0, 2)
        self.assertEqual((u.underscore, r.reverse, h.bold), (True, True, True))
        self.assertEqual((t.cell(0, 4).underscore, t.cell(0, 4).reverse, t.cell(0, 4).bold), (False, False, False))
        t.type(b" ")
        self.assertEqual(t.finish()[0], 0)

        t = self.start(["C:\\PC_VIDEO.COM", "g"])
        notice = "keldo-pc: video mode 13h is a graphics mode, which cannot be shown at a terminal"
        self.assertTrue(t.wait(lambda t: t.row(0) == notice), t.rows(2))
        self.assertTrue(t.screen.cursor.hidden)
        t.type(b" ")
        self.assertTrue(t.wait(lambda t: t.row(0) == "text again"), t.rows(2))
        t.type(b" ")
        self.assertEqual(t.finish()[0], 0)

    def test_the_screen_of_a_shell_session(self):
        # A line of 100 characters wraps at the 80th column in a terminal
        # of 120; the screen scrolls at its 25th row, whatever the
        # terminal's; CLS clears it.
        t = self.start(["C:\\SHELL.COM"], columns=120)
        self.assertTrue(t.wait("C>"))
        long = "".join(chr(ord("a") + i % 26) for i in range(100))
        t.type(b"echo " + long.encode() + b"\r")
        self.assertTrue(t.wait(lambda t: t.row(10) == "C>"), t.rows(12))
        self.assertEqual(t.rows(10)[5:], ["C>echo " + long[:73], long[73:], long[:80], long[80:], ""])
        for i in range(12):
            t.type(b"echo line %d\r" % i)
        self.assertTrue(t.wait(lambda t: t.row(24) == "C>"), t.rows(26))
        self.assertEqual(t.rows(26)[20:], ["", "C>echo line 11", "line 11", "", "C>", ""])
        t.type(b"cls\r")   # the shell's empty line after a command follows
        self.assertTrue(t.wait(lambda t: t.row(2) == "C>"), t.rows(3))
        self.assertEqual(t.rows(26), ["", "", "C>"] + [""] * 23)
        self.assertEqual((t.screen.cursor.y, t.screen.cursor.x), (2, 2))
        t.type(b"\x1d")
        self.assertEqual(t.finish()[0], 0)

    def test_a_resize_and_a_terminal_too_small(self):
        t = self.start(["C:\\SHELL.COM"], rows=40, columns=100)
        self.assertTrue(t.wait("C>"))
        banner = t.rows(5)
        t.resize(20, 50)
        notice = "keldo-pc: this terminal (50x20) is smaller than the PC's screen (80x25); enlarge it to see all"
        self.assertTrue(t.wait(lambda t: t.row(19) == notice[:50]), t.rows(20))
        self.assertTrue(t.cell(19, 0).reverse)
        self.assertEqual(t.rows(5), [line[:50].rstrip() for line in banner])
        t.type(b"echo small\r")   # the screen goes on below what shows
        self.assertTrue(t.wait("small"))
        t.resize(30, 90)
        self.assertTrue(t.wait(lambda t: t.row(6) == "small" and t.row(19) == ""), t.rows(30))
        self.assertEqual(t.rows(8)[:5], banner)
        t.type(b"\x1d")
        self.assertEqual(t.finish()[0], 0)

    def test_clearing_the_screen_clears_the_terminal(self):
        t = self.start(["C:\\PC_BIOS.COM", "c"])
        status, err = t.finish()
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(t.rows(3), ["", "x", ""])

    def test_code_page_437_shows_as_utf8(self):
        high = bytes(range(0x80, 0x100))
        t = self.start(["C:\\PC_CP437.COM"])
        status, err = t.finish()
        self.assertEqual((status, err), (0, ""))
        text = high.decode("cp437").replace("\xa0", "\xa0")
        self.assertEqual([t.screen.display[r][:80].rstrip(" ") for r in range(3)],
                         [text[:80], text[80:], "\u2500" * 3])
        # Not at a terminal: the bytes themselves.
        r = self.run_dos("C:\\PC_CP437.COM")
        self.assertEqual(r.out, high + b"\r\n")

    def test_ctrl_c_is_the_dos_ctrl_c(self):
        t = self.start(["C:\\PC_KEYS.COM"])
        t.type(b"b")
        self.assertTrue(t.wait("key 0062"))
        t.type(b"\x03")
        status, err = t.finish()
        self.assertEqual(status, 0)   # the first program ended by its default INT 23h handler
        self.assertEqual(t.rows(3), ["key 0062", "^C", ""])
        # Typed ahead, the Ctrl-C is seen at the next console output: the
        # key before it is read, its report is not written.
        t = self.start(["C:\\PC_KEYS.COM"])
        t.type(b"b\x03")
        status, err = t.finish()
        self.assertEqual(status, 0)
        self.assertEqual(t.rows(2), ["^C", ""])

    def test_a_terminal_without_a_description_gets_the_characters(self):
        t = self.start(["C:\\PC_KEYS.COM"], term="keldo-no-such-terminal")
        t.type(b"a")
        self.assertTrue(t.wait(lambda t: t.output.endswith(b"\r\n")))
        t.type(b"\x1d")
        status, err = t.finish()
        self.assertEqual(status, 0)
        self.assertIn("TERM=keldo-no-such-terminal", err)
        self.assertEqual(t.output, b"key 0061\r\n")


if __name__ == "__main__":
    unittest.main()
