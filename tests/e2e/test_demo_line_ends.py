"""The build's check of the demonstration drive's text files: DOS line ends
(CR LF) on every line, the last one too; programs are passed over. The files
of demo/ pass, and the build ran the check."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from keldo import BUILD

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(TOP, "scripts", "check-line-ends")
DEMO = os.path.join(TOP, "demo")


def check(*paths):
    return subprocess.run([sys.executable, CHECK, *paths], capture_output=True, text=True)


class LineEndTest(unittest.TestCase):
    def test_files(self):
        cases = [
            (b"one\r\ntwo\r\n", ""),
            (b"", ""),
            (b"MZ\0\n\x90\r", ""),   # a program
            (b"one\ntwo\n", "1: a line feed without a carriage return and 1 more"),
            (b"one\r\ntwo\nthree\r\n", "2: a line feed without a carriage return"),
            (b"one\rtwo\r\n", "1: a carriage return without a line feed"),
            (b"one\r\ntwo", "2: the last line has no line end"),
        ]
        folder = tempfile.mkdtemp(prefix="keldo-ends-")
        self.addCleanup(shutil.rmtree, folder, True)
        for i, (data, fault) in enumerate(cases):
            path = os.path.join(folder, "F%d.TXT" % i)
            with open(path, "wb") as f:
                f.write(data)
            with self.subTest(data=data):
                r = check(path)
                self.assertEqual(r.returncode, 1 if fault else 0, r.stdout)
                self.assertEqual(r.stdout, "%s:%s (DOS text files end their lines in CR LF)\n" % (path, fault)
                                 if fault else "")

    def test_demonstration_files(self):
        names = sorted(os.listdir(DEMO))
        self.assertIn("README.TXT", names)
        r = check(*(os.path.join(DEMO, n) for n in names))
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        self.assertTrue(os.path.exists(os.path.join(BUILD, "demo-line-ends.stamp")), "the build checks them")


if __name__ == "__main__":
    unittest.main()
