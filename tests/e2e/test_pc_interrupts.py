"""Interrupts through the vector table: a program's own handlers, hooks of
INT 21h that answer or hand on, the back-door INT 2Eh landing in the
handler its parent installed, and Ctrl-C with the INT 23h handler."""
import unittest
from keldo import DriveTest


class VectorTest(DriveTest):
    programs = ("pc_vectors", "pc_hook2e", "pc_call2e")

    def test_handlers_and_hooks(self):
        r = self.run_dos("C:\\PC_VECTORS.COM")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text,
                         "35h gives the handler\r\n"
                         "INT 60h: AX=1234 CF=0000 IF inside=0000\r\n"
                         "hooked 30h: AX=BEEF\r\n"
                         "09h through the old vector\r\n"
                         "*+\r\n"
                         "restored 30h: AX=0A07\r\n")

    def test_back_door_reaches_the_parent_handler(self):
        r = self.run_dos("C:\\PC_HOOK2E.COM")
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text, "2Eh line [dir /w x]\r\nregisters kept\r\nchild returned 0005\r\n")


class TimerTest(DriveTest):
    programs = ("pc_timer",)

    def test_timer_interrupt_and_its_hooks(self):
        # With --clock the ticks come by instruction count, the same on every run.
        r = self.run_dos("C:\\PC_TIMER.COM", options=["--clock", "2024-01-01T00:00:00"])
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertEqual(r.text,
                         "1Ch called twice, the tick count advanced\r\n"
                         "with IF clear: 0000, right after STI: 0000, one later: 0001\r\n"
                         "08h hook handed on: 1Ch called\r\n")
        # By the host's clock (the interrupts-off spin may not last a tick).
        r = self.run_dos("C:\\PC_TIMER.COM")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertTrue(r.text.startswith("1Ch called twice, the tick count advanced\r\n"), r.text)
        self.assertTrue(r.text.endswith("08h hook handed on: 1Ch called\r\n"), r.text)


class CpuInterruptTest(DriveTest):
    programs = ("pc_traps", "pc_exec")

    def test_default_handlers(self):
        # INT 01h, 03h, 04h and 05h return quietly; a divide error ends the program
        # with a message on the console and return code 0, termination type 1.
        r = self.run_dos("C:\\PC_TRAPS.COM")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertEqual(r.text, "INT 01h 03h 04h 05h returned\r\nDivide overflow\r\n")
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\PC_TRAPS.COM")
        self.assertEqual(r.err, "")
        self.assertIn("Divide overflow\r\nexec=ok\r\nreturn=0100\r\n", r.text)


class CtrlCTest(DriveTest):
    programs = ("pc_break", "pc_keys", "pc_exec", "pc_ctrlc_check")

    def test_where_ctrl_c_is_checked(self):
        keys = b"\x03" * 4 + b"x" + b"\x03" * 3
        r = self.run_dos("C:\\PC_CTRLC_CHECK.COM", keys=keys)
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text,
                         "^C\r\n[23]hello\r\n"            # console output, after a BIOS poll took it
                         "07h=0003\r\n06h=0003\r\n"        # 07h and 06h read it as a key
                         "^C\r\n[23]0Bh=00FF\r\n08h=0078\r\n"   # the input status
                         "^C\r\n[23]30h=0A07\r\n"          # BREAK ON: any call
                         "51h 07h=0003\r\n"               # BREAK ON: not 51h
                         "07h=0003\r\n30h=0A07\r\n")       # BREAK OFF: not 30h

    def test_handler_answers(self):
        keys = b"\x03x" + b"ab\x03" + b"\x03y" + b"ab\x03" + b"\x03z" + b"done\r"
        r = self.run_dos("C:\\PC_BREAK.COM", keys=keys)
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text,
                         # IRET: 01h runs again and reads the next key.
                         "01h: ^C\r\n[23 iret]x AL=0078\r\n"
                         # RETF with carry set in a child: the child ends, type 1.
                         "key 0061\r\nkey 0062\r\n^C\r\n[23 abort]child returned 0100\r\n"
                         # RETF with carry clear: the call runs again.
                         "08h: ^C\r\n[23 retf clc] AL=0079\r\n"
                         # A handler that never returns.
                         "0Ah: ab^C\r\n[23 restart]\r\n"
                         "after restart 01h: ^C\r\n[23 iret]z AL=007A\r\n"
                         "done\r\nline: done\r\n")

    def test_default_handler_ends_the_program(self):
        # A child: its parent goes on and learns termination type 1.
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\PC_KEYS.COM", keys=b"a\x03")
        self.assertIn("key 0061\r\n^C\r\nexec=ok\r\nreturn=0100\r\n", r.text)
        # The first program: keldo-pc ends with its code, 0.
        r = self.run_dos("C:\\PC_KEYS.COM", keys=b"a\x03b")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.text, "key 0061\r\n^C\r\n")
        r = self.run_dos("C:\\PC_KEYS.COM", keys=b"aq")
        self.assertEqual(r.status, 7)


if __name__ == "__main__":
    unittest.main()
