"""keldo-pc's programs: EXEC (4B00h and 714Bh) of .COM and .EXE files, the
program segment prefix a child gets, its environment, handles and control
blocks, return codes (4Ch, 4Dh), and the registers a program starts with."""
import shutil
import unittest
from keldo import DriveTest, program


def facts(text):
    """The name=value lines of a test program's report."""
    out = {}
    for line in text.splitlines():
        if "=" in line and not line.startswith("env:") and not line.startswith("exec="):
            name, value = line.split("=", 1)
            out[name] = value
    return out


class ExecTest(DriveTest):
    programs = ("pc_exec", "pc_child", "pc_regs", "pc_memory")

    def setUp(self):
        super().setUp()
        shutil.copy(program("pc_exe"), self.path("PC_EXE.EXE"))

    def test_child_gets_tail_control_blocks_environment_and_handles(self):
        for service in ("", "-l"):
            with self.subTest(service=service or "4B00h"):
                args = [service] if service else []
                r = self.run_dos("C:\\PC_EXEC.COM", *args, "C:\\PC_CHILD.COM", "12", "a:foo.txt", "b*.c",
                                 options=["--env", "PATH=C:\\", "--env", "X=y"])
                self.assertEqual(r.status, 0, r.err)
                f = facts(r.text)
                self.assertIn("tail=[12 a:foo.txt b*.c]\r\n", r.text)
                self.assertEqual(f["tail-cr"], "0D")
                self.assertEqual(f["fcb1"], "00:12         ")
                self.assertEqual(f["fcb2"], "01:FOO     TXT")
                # A copy of the parent's environment, then the word 1 and the full path.
                self.assertIn("env:PATH=C:\\\r\nenv:X=y\r\nstrings=0001\r\npath=C:\\PC_CHILD.COM\r\n", r.text)
                self.assertEqual(f["jft"], "0101010002FF")
                self.assertEqual(f["jft-pointer-ok"], "1")
                self.assertEqual(f["jft-size"], "0014")
                self.assertEqual(f["top-ok"], "1")
                self.assertEqual(f["owner-ok"], "1")
                for n in ("22h", "23h", "24h"):
                    self.assertEqual(f["saved-%s-ok" % n], "1", n)
                self.assertEqual(f["return"], "000C")
                self.assertEqual(f["again"], "0000")   # 4Dh answers once
                self.assertEqual(f["console-refs-kept"], "1")
                self.assertNotEqual(f["parent"], "0000")

    def test_given_environment_block_is_copied(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "-e", "C:\\PC_CHILD.COM")
        self.assertIn("env:ALPHA=1\r\nenv:BETA=two\r\nstrings=0001\r\npath=C:\\PC_CHILD.COM\r\n", r.text)

    def test_inherited_handle_and_child_closing_its_own(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "-d", "C:\\PC_CHILD.COM", "h5", "c1")
        f = facts(r.text)
        self.assertEqual(f["dup"], "0005")
        self.assertEqual(f["jft"], "010101000201")
        self.assertIn("via handle 5\r\nh5=0000\r\nclosed 1\r\n", r.text)
        # The child's close took its own handle only.
        self.assertIn("exec=ok\r\n", r.text)
        self.assertIn("parent via 5\r\nparent-h5=0000\r\nparent done\r\n", r.text)

    def test_memory_of_children_is_freed(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "-m", "-t", "C:\\PC_MEMORY.COM")
        f = facts(r.text)
        self.assertEqual(r.text.count("exec=ok"), 2)
        self.assertEqual(f["largest-before"], f["largest-after"])

    def test_vectors_put_back_at_the_end(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\PC_CHILD.COM", "vv")
        f = facts(r.text)
        self.assertIn("exec=ok\r\n", r.text)
        self.assertEqual(f["vectors-kept"], "1")

    def test_staying_resident(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "-m", "C:\\PC_CHILD.COM", "tsr")
        f = facts(r.text)
        self.assertEqual(f["return"], "0304")   # type 3, code 4
        # The prefix block stays, cut to 40h paragraphs; the environment stays too.
        before, after = int(f["largest-before"], 16), int(f["largest-after"], 16)
        self.assertLess(after, before - 0x40)
        self.assertGreater(after, before - 0x60)

    def test_missing_program(self):
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\NOTHERE.COM")
        f = facts(r.text)
        self.assertEqual(f["exec-error"], "0002")
        self.assertEqual(f["return"], "0000")

    def test_path_length_limit(self):
        # 259 characters run the program; a longer path fails with error 3
        # rather than being cut to a shorter name.
        for service in ("", "l"):
            for option, expected in (("p", "exec=ok\r\nreturn=0005"), ("P", "exec-error=0003\r\nreturn=0000")):
                with self.subTest(service=service or "4B00h", option=option):
                    r = self.run_dos("C:\\PC_EXEC.COM", "-" + service + option, "C:\\PC_CHILD.COM", "5")
                    self.assertIn("path-length=%04X\r\n" % (259 if option == "p" else 261), r.text)
                    self.assertIn(expected, r.text)

    def test_first_program(self):
        r = self.run_dos("C:\\PC_CHILD.COM", "3", "q:x.y")
        self.assertEqual(r.status, 3)
        f = facts(r.text)
        self.assertEqual(f["parent"], "0000")
        self.assertIn("env-empty\r\nstrings=0001\r\npath=C:\\PC_CHILD.COM\r\n", r.text)
        self.assertEqual(f["fcb1"], "00:3          ")
        self.assertEqual(f["fcb2"], "11:X       Y  ")
        self.assertEqual(f["jft"], "0101010002FF")

    def test_com_entry_registers(self):
        r = self.run_dos("C:\\PC_REGS.COM", "z:a")
        self.assertEqual(r.status, 0)
        f = facts(r.text)
        psp = f["CS"]
        self.assertEqual([f[k] for k in ("DS", "ES", "SS")], [psp] * 3)
        expected = {"AX": "00FF",   # AL: the first control block names a bad drive
                    "BX": "0000", "CX": "00FF", "DX": psp, "SI": "0100", "DI": "FFFE",
                    "BP": "091C", "SP": "FFFE", "TP": "0000"}
        for name, value in expected.items():
            self.assertEqual(f[name], value, name)
        self.assertTrue(int(f["FL"], 16) & 0x200)
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\PC_REGS.COM", "a", "b:c")
        self.assertEqual(facts(r.text)["AX"], "FF00")   # AH: the second one does

    def test_exe_relocations_and_registers(self):
        for args in (["C:\\PC_EXE.EXE"], ["C:\\PC_EXEC.COM", "C:\\PC_EXE.EXE"]):
            with self.subTest(args=args):
                r = self.run_dos(*args)
                self.assertIn("data segment relocated\r\nfar jump relocated\r\n", r.text)
                f = facts(r.text)
                self.assertEqual(f["CS-PSP"], "0016")
                self.assertEqual(f["SS-PSP"], "0020")
                self.assertEqual(f["SP"], "0100")
                self.assertEqual(f["ES-PSP"], "0000")
                self.assertEqual(f["62h-PSP"], "0000")
                if len(args) == 1:
                    self.assertEqual(r.status, 0x2A)
                else:
                    self.assertEqual(f["return"], "002A")


class CpmEntryTest(DriveTest):
    programs = ("pc_cpm", "pc_exec")

    def test_call_5(self):
        report = "06h=FEF0\r\nAB by 09h\r\nstack and registers kept\r\n30h AL=0000\r\n"
        r = self.run_dos("C:\\PC_CPM.COM")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertEqual(r.text, report)
        r = self.run_dos("C:\\PC_EXEC.COM", "C:\\PC_CPM.COM")
        self.assertIn(report + "exec=ok\r\nreturn=0000\r\n", r.text)


class MemoryTest(DriveTest):
    programs = ("pc_memory",)

    def test_allocation_resizing_and_the_chain(self):
        r = self.run_dos("C:\\PC_MEMORY.COM")
        self.assertEqual(r.status, 0, r.err)
        f = facts(r.text)
        expected = {
            "largest-at-start": "0000",      # a .COM program has all memory
            "largest-shrank-by": "0403",     # three blocks and their control blocks
            "grow-a-max": "0100",            # the next block is in use: only A itself
            "a-size": "0250",
            "grow-a-ffff-max": "0301",       # A and the free block after it
            "free-bad-error": "0009",
            "resize-bad-error": "0009",
            "strategy": "0000",
            "chain-end": "A000",
            "owned-blocks": "0006",
        }
        for name, value in expected.items():
            self.assertEqual(f[name], value, name)
        for name in ("shrink-ok", "alloc-ffff-fails", "a-follows-program", "b-follows-a", "c-follows-b",
                     "owner-a", "free-b-ok", "first-fit-reuses-b", "grow-a-fails", "grow-a-after-free-ok",
                     "shrink-a-ok", "last-fit-at-top", "best-fit-behind-a"):
            self.assertEqual(f[name], "1", name)

    def test_broken_chain(self):
        # Once a program has overwritten a control block, allocating and
        # EXEC fail as freeing and resizing do: the chain is destroyed (7),
        # not short of memory (8).
        r = self.run_dos("C:\\PC_MEMORY.COM", "broken")
        self.assertEqual((r.status, r.err), (0, ""))
        self.assertEqual(r.text, "48h=0007\r\n49h=0007\r\n4Ah=0007\r\n4B00h=0007\r\n")


if __name__ == "__main__":
    unittest.main()
