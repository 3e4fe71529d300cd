"""The DOS tool chain end to end: a C++ program built for 16-bit real mode
prints, reads its command tail and exits with a return code."""
import unittest
from keldo import DriveTest


class ToolchainTest(DriveTest):
    programs = ("hello",)

    def test_prints_tail_and_returns_code(self):
        r = self.run_dos("C:\\HELLO.COM", "42", "abc")
        self.assertEqual(r.status, 42)
        self.assertEqual(r.text, "hello from keldo\r\ntail=[42 abc]\r\n")

    def test_empty_tail(self):
        r = self.run_dos("C:\\HELLO.COM")
        self.assertEqual(r.status, 0)
        self.assertIn("tail=[]", r.text)


if __name__ == "__main__":
    unittest.main()
