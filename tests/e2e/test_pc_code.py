"""Programs that change their own code: the CPU runs the code as it is
after each change, from the very next instruction on."""
import unittest
from keldo import DriveTest

# What each changed instruction of pc_smc leaves in AL (see the program).
CHANGED = "0005\r\n0002\r\n0009\r\n0004\r\n0008\r\n0008\r\n"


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


if __name__ == "__main__":
    unittest.main()
