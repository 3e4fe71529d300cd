"""keldo-pc's command line and exit statuses: the first program and its
tail, the environment options, keys from standard input, the screen dump,
instruction limits and counts, host-side errors, and guest faults stopped
with a register dump and the function they happened in."""
import os
import shutil
import subprocess
import unittest
from keldo import BUILD, KELDO_PC, DriveTest, keldo, program


class CommandLineTest(DriveTest):
    programs = ("hello", "pc_child", "pc_system", "pc_exec")

    def test_tail_is_joined_by_single_blanks(self):
        r = self.run_dos("C:\\HELLO.COM", "1", "a  b", "c")
        self.assertEqual(r.status, 1)
        self.assertIn("tail=[1 a  b c]", r.text)

    def test_environment_options(self):
        r = self.run_dos("C:\\PC_CHILD.COM", options=["--env", "B=2", "--env", "A=x=y"])
        self.assertIn("env:B=2\r\nenv:A=x=y\r\nstrings=0001\r\npath=C:\\PC_CHILD.COM\r\n", r.text)
        r = self.run_dos("C:\\PC_CHILD.COM")
        self.assertIn("env-empty\r\nstrings=0001\r\npath=C:\\PC_CHILD.COM\r\n", r.text)

    def test_current_drive(self):
        other = self.path("D")
        os.mkdir(other)
        r = self.run_dos("C:\\PC_SYSTEM.COM", "d", options=["--drive", "D=" + other, "--cwd", "D:\\"])
        self.assertIn("19h=03\r\n", r.text)

    def test_keys_from_standard_input(self):
        p = subprocess.run([KELDO_PC, "--keys", "-", "--drive", "C=" + self.drive, "C:\\PC_SYSTEM.COM", "t"],
                           input=b"", capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 0)

    def test_host_side_errors(self):
        cases = [
            (["--bogus", "C:\\HELLO.COM"], "keldo-pc: unknown option --bogus\n"),
            (["--rows", "30", "C:\\HELLO.COM"], "keldo-pc: bad --rows 30\n"),
            (["--clock", "2024-02-30T00:00:00", "C:\\HELLO.COM"], "keldo-pc: bad --clock 2024-02-30T00:00:00\n"),
            (["--env", "NOVALUE", "C:\\HELLO.COM"], "keldo-pc: bad --env NOVALUE\n"),
            (["--max-instructions"], "keldo-pc: missing value for --max-instructions\n"),
            (["C:\\HELLO.COM", "x" * 127], "keldo-pc: command tail longer than 126 characters\n"),
            # Numbers that would wrap, signs, blanks and values out of range.
            (["--max-instructions", "-1", "C:\\HELLO.COM"], "keldo-pc: bad --max-instructions -1\n"),
            (["--max-instructions", "18446744073709551616", "C:\\HELLO.COM"],
             "keldo-pc: bad --max-instructions 18446744073709551616\n"),
            (["--max-instructions", "0", "C:\\HELLO.COM"], "keldo-pc: bad --max-instructions 0\n"),
            (["--free", "C=-1", "C:\\HELLO.COM"], "keldo-pc: bad --free C=-1\n"),
            (["--free", "C= 5", "C:\\HELLO.COM"], "keldo-pc: bad --free C= 5\n"),
            (["--country", "-18446744073709551615", "C:\\HELLO.COM"],
             "keldo-pc: bad --country -18446744073709551615\n"),
            (["--rows", "+25", "C:\\HELLO.COM"], "keldo-pc: bad --rows +25\n"),
            (["--clock", "4294969376-01-01T00:00:00", "C:\\HELLO.COM"],
             "keldo-pc: bad --clock 4294969376-01-01T00:00:00\n"),
            (["--trace-jump", "-FFFFFFFF:0", "C:\\HELLO.COM"], "keldo-pc: bad --trace-jump -FFFFFFFF:0\n"),
            (["--trace-jump", "10000:0", "C:\\HELLO.COM"], "keldo-pc: bad --trace-jump 10000:0\n"),
            # A drive given two folders: which one was meant is unknown.
            (["--drive", "c=" + self.drive, "C:\\HELLO.COM"], "keldo-pc: --drive given twice for C:\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = keldo(["--drive", "C=" + self.drive] + args)
                self.assertEqual(r.status, 1)
                self.assertTrue(r.err.startswith(message), r.err)
                self.assertIn("usage: keldo-pc", r.err)
        r = self.run_dos("C:\\NOTHERE.COM")
        self.assertEqual(r.status, 1)
        self.assertEqual(r.err, "keldo-pc: cannot load C:\\NOTHERE.COM (DOS error 2)\n")
        # Found only once the options are read: one line, nothing runs.
        big = "X=" + "y" * (32768 - 4)              # with its NUL and the end mark: 32768 bytes
        cases = [
            (["--keys", self.path("no-such-file")], "keldo-pc: cannot open key file %s\n" % self.path("no-such-file")),
            (["--keys", self.drive], "keldo-pc: cannot open key file %s\n" % self.drive),
            (["--screen", self.path("none", "screen")],
             "keldo-pc: cannot write screen file %s\n" % self.path("none", "screen")),
            (["--screen", self.drive], "keldo-pc: cannot write screen file %s\n" % self.drive),
            (["--dump-memory", self.path("none", "memory")],
             "keldo-pc: cannot write memory dump %s\n" % self.path("none", "memory")),
            (["--env", big + "y"], "keldo-pc: --env: the environment is larger than 32768 bytes\n"),
        ]
        for args, message in cases:
            with self.subTest(args=[a[:40] for a in args]):
                r = keldo(args + ["--drive", "C=" + self.drive, "C:\\HELLO.COM"])
                self.assertEqual((r.status, r.err, r.text), (1, message, ""))
        # The largest environment still reaches a child.
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\HELLO.COM", options=["--env", big])
        self.assertIn("exec=ok\r\n", r.text)

    def test_memory_dump_at_exit(self):
        dump = self.path("memory.bin")
        r = self.run_dos("C:\\HELLO.COM", options=["--dump-memory", dump])
        self.assertEqual(r.status, 0, r.err)
        with open(dump, "rb") as f:
            memory = f.read()
        self.assertEqual(len(memory), 0xA0000)
        # The program lies in it behind its prefix, which begins with INT 20h.
        with open(program("hello"), "rb") as f:
            image = f.read()
        at = memory.find(image[:64])
        self.assertEqual(at % 16, 0)
        self.assertEqual(memory[at - 0x100:at - 0xFE], b"\xcd\x20")

    def test_help(self):
        r = keldo(["--help"])
        self.assertEqual(r.status, 0)
        self.assertIn("usage: keldo-pc", r.text)
        self.assertIn("Ctrl-]", r.text)


class FaultTest(DriveTest):
    programs = ("pc_fault",)

    def setUp(self):
        super().setUp()
        shutil.copy(os.path.join(BUILD, "pc_fault.elf"), self.path("PC_FAULT.ELF"))

    def test_faults_stop_with_a_register_dump(self):
        cases = [
            ("opcode", "invalid opcode", "in function undefined_instruction_here ("),
            ("empty", "runaway: executing empty memory", "CS=9000"),
            ("low", "execution outside program memory", "CS=0000"),
            ("rom", "write into the ROM area", "in function dos_main ("),
            ("ret32", "execution outside program memory", "in function dos_main ("),
            ("far32", "memory access beyond the emulated memory", "in function dos_main ("),
        ]
        for tail, why, detail in cases:
            with self.subTest(tail=tail):
                r = self.run_dos("C:\\PC_FAULT.COM", tail)
                self.assertEqual(r.status, 2)
                self.assertEqual(r.text, "before the fault\r\n")
                self.assertTrue(r.err.startswith("keldo-pc: guest fault: " + why + "\nAX="), r.err)
                self.assertIn(detail, r.err)
        r = self.run_dos("C:\\PC_FAULT.COM", "opcode")
        self.assertRegex(r.err, r"IP=([0-9A-F]{4}) .*\ncode at [0-9A-F]{4}:\1: 0F FF")

    def test_halt_with_interrupts_off(self):
        r = self.run_dos("C:\\PC_FAULT.COM", "halt")
        self.assertEqual(r.status, 2)
        self.assertTrue(r.err.startswith("keldo-pc: the CPU halted with interrupts disabled\n"))

    def test_bootstrap_ends_the_run(self):
        r = self.run_dos("C:\\PC_FAULT.COM", "reboot")
        self.assertEqual(r.status, 5)
        self.assertEqual(r.err, "keldo-pc: bootstrap\n")

    def test_instruction_limit_and_count(self):
        r = self.run_dos("C:\\PC_FAULT.COM", "loop", options=["--max-instructions", "100000",
                                                               "--count-instructions"])
        self.assertEqual(r.status, 4)
        self.assertEqual(r.err, "keldo-pc: instruction limit reached\ninstructions: 100000\n")

    def test_diagnostics_follow_the_console_output(self):
        p = subprocess.run([KELDO_PC, "--drive", "C=" + self.drive, "C:\\PC_FAULT.COM", "empty"],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertTrue(p.stdout.startswith(b"before the fault\r\nkeldo-pc: guest fault"), p.stdout)


if __name__ == "__main__":
    unittest.main()
