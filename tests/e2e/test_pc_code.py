"""Programs that change their own code: the CPU runs the code as it is
after each change, from the very next instruction on."""
import unittest
from keldo import DriveTest
from shell_session import BANNER

# What each changed instruction of pc_smc leaves in AL (see the program).
CHANGED = "0005\r\n0002\r\n0009\r\n0004\r\n0008\r\n0008\r\n"

# inc byte [105h] / mov al,0 / jmp back: a loop that changes the
# instruction it runs next at every round.
PATCH_LOOP = bytes.fromhex("FE060501B000EBF8")
# The most keldo-pc may hold resident, in KB.
MEMORY_BOUND_KB = 256 * 1024


class SelfModifyingCodeTest(DriveTest):
    programs = ("pc_smc", "pc_exec")

    def test_each_change_counts_from_the_next_instruction(self):
        # As the first program, whose code is the first the CPU meets.
        r = self.run_dos("C:\\PC_SMC.COM", options=["--count-instructions"])
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text, CHANGED)
        # Each instruction counts once, the string move once a round and
        # once as it ends, whether the run stopped around it or not.
        self.assertEqual(r.err, "instructions: 559\n")

    def test_a_child_run_twice_over_its_changed_image(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "-t", "C:\\PC_SMC.COM")
        self.assertEqual(r.status, 0, r.err)
        run = CHANGED + "exec=ok\r\nreturn=0000\r\nagain=0000\r\n"
        self.assertTrue(r.text.startswith(run + run), r.text)


class EndlessChangesTest(DriveTest):
    """Code that changes itself without end runs in bounded memory, and
    stops at the instruction limit, as the first program and under the
    shell (whose transcript comes through whole)."""
    programs = ("pc_smc_loop", "shell")

    def test_the_patch_loop_stops_at_the_limit_in_bounded_memory(self):
        self.write("PATCH.COM", PATCH_LOOP)
        # 1.5 million instructions: half a million rounds, each translated
        # afresh (about 640 MB resident if nothing of it were dropped).
        r = self.run_dos("C:\\PATCH.COM", options=["--max-instructions", "1500000"])
        self.assertEqual((r.status, r.err), (4, "keldo-pc: instruction limit reached\n"))
        self.assertLess(r.peak_kb, MEMORY_BOUND_KB)
        r = self.run_dos("C:\\SHELL.COM", keys="patch\r", options=["--max-instructions", "1000000"])
        self.assertEqual((r.status, r.err), (4, "keldo-pc: instruction limit reached\n"))
        self.assertEqual(r.text, BANNER + "C>patch\r\n")
        self.assertLess(r.peak_kb, MEMORY_BOUND_KB)

    def test_the_cpu_state_survives_the_code_dropped(self):
        r = self.run_dos("C:\\PC_SMC_LOOP.COM", options=["--clock", "2020-01-01T00:00:00", "--count-instructions"])
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.text.split("\r\n"), ["00E0", "9ABCDEF0", "FEDCBA98", "13579BDF", "2468ACE0", "F0E1D2C3",
                                                "1234", "5678", "0400", "075BCD15", ""])
        # Each instruction counted once: the count of the same loop made to
        # change a byte of data instead, which prints 0000 (printing the
        # digit E takes one instruction more).
        self.assertEqual(r.err, "instructions: 1201266\n")
        self.assertLess(r.peak_kb, MEMORY_BOUND_KB)


class LockTest(DriveTest):
    """LOCK only before the instructions that read, change and write back a
    memory operand; before any other it is an invalid opcode, decided before
    the CPU library translates the instruction (some it would abort on)."""
    programs = ("pc_lock", "shell")

    def assert_invalid_opcode(self, r, code):
        self.assertEqual(r.status, 2, r.err)
        self.assertTrue(r.err.startswith("keldo-pc: guest fault: invalid opcode\n"), r.err)
        self.assertRegex(r.err, r"\ncode at [0-9A-F]{4}:[0-9A-F]{4}: " + code)

    def test_the_bytes_that_broke_it(self):
        for code, refused in [("F0 39 00", True), ("F0 38 00", True), ("F0 A6", True), ("F0 A7", True),
                              ("F0 90", True), ("F0 63 00", True), ("F0 F1", True), ("F0 8B 00", True),
                              ("F0 A4", True), ("F0 C3", True), ("F0 0F A2", True), ("F0 01 C0", True),
                              ("F0 01 00", False), ("F0 87 00", False), ("F0 FF 00", False)]:
            with self.subTest(code=code):
                self.write("L.COM", bytes.fromhex(code) + bytes.fromhex("B8004CCD21"))   # then exit
                r = self.run_dos("C:\\L.COM", options=["--max-instructions", "1000"])
                if refused:
                    self.assert_invalid_opcode(r, code)
                else:
                    self.assertEqual((r.status, r.err), (0, ""))
        # Under the shell, whose transcript comes through.
        self.write("L.COM", bytes.fromhex("F03900"))
        r = self.run_dos("C:\\SHELL.COM", keys="l\r")
        self.assert_invalid_opcode(r, "F0 39 00")
        self.assertEqual(r.text, BANNER + "C>l\r\n")

    def test_refused_wherever_it_lies(self):
        # Each case sets AX to 1234h just before the LOCK, in the same
        # stretch of code (see the program).
        cases = [("a", "F0 39 07"), ("b", "F0 39 07 C3"), ("c", "66 F0 39 07"), ("d", "26 66 67 F0"),
                 ("f", "F0 39 07"), ("h", "F0 A6")]
        for case, code in cases:
            with self.subTest(case=case):
                r = self.run_dos("C:\\PC_LOCK.COM", case)
                self.assert_invalid_opcode(r, code)
                self.assertIn("AX=1234 ", r.err)
                self.assertEqual(r.text, "")
        # f: the LOCK ADD ran once before it was changed.
        self.assertIn("CX=0001 ", self.run_dos("C:\\PC_LOCK.COM", "f").err)

    def test_allowed_where_the_processor_takes_it(self):
        # e: every instruction that takes LOCK; g and i: a LOCK CMP stored
        # and changed again (into LOCK ADD, or its LOCK into NOP) before it
        # runs.
        for case in "egi":
            with self.subTest(case=case):
                r = self.run_dos("C:\\PC_LOCK.COM", case)
                self.assertEqual((r.status, r.err, r.text), (0, "", "done\r\n"))


class SystemRegisterTest(DriveTest):
    """Writes to the control and debug registers that keldo-pc cannot follow
    end the run as a guest fault before they run: protected mode (its DOS
    and BIOS serve real mode only), and hardware breakpoints (unicorn
    discards all its translated code on one, the running block's too, and
    crashed); the other writes run."""

    def test_refused_and_taken(self):
        exit_ = "B8004CCD21"
        cases = [
            ("66B8010000000F22C0", "protected mode is not supported (MOV CR0)"),     # CR0 = 1: PE
            ("66B8000000800F22D8", None),                                              # CR3 only
            ("B801000F01F0", "protected mode is not supported (LMSW)"),
            ("B800000F01F0", None),                                                    # LMSW 0: no PE
            ("66B8010000000F23F8", "hardware breakpoints are not supported (MOV DR)"), # DR7: L0
            ("66B8010000000F23E8", "hardware breakpoints are not supported (MOV DR)"), # DR5 is DR7
            ("66B8001000000F23C0", None),                                              # DR0, none enabled
            ("6631C00F23F8", None),                                                    # DR7 = 0
        ]
        for code, why in cases:
            with self.subTest(code=code):
                self.write("S.COM", bytes.fromhex(code + exit_))
                r = self.run_dos("C:\\S.COM", options=["--max-instructions", "1000"])
                if why:
                    self.assertEqual(r.status, 2, r.err)
                    self.assertTrue(r.err.startswith("keldo-pc: guest fault: " + why + "\n"), r.err)
                else:
                    self.assertEqual((r.status, r.err), (0, ""))


if __name__ == "__main__":
    unittest.main()
