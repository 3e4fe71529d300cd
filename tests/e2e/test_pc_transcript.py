"""The transcript reaches standard output as the programs write it, not when
keldo-pc ends: a reader sees it while the program goes on, and a keldo-pc
killed meanwhile has lost none of it."""
import os
import select
import subprocess
import time
import unittest
from keldo import KELDO_PC, DriveTest

# mov ah,9 / mov dx,msg / int 21h / jmp $ / msg: "ready", CR LF, "$"
READY_THEN_LOOP = bytes.fromhex("B409BA0901CD21EBFE") + b"ready\r\n$"


class TranscriptTest(DriveTest):
    def test_seen_as_written(self):
        self.write("READY.COM", READY_THEN_LOOP)
        p = subprocess.Popen([KELDO_PC, "--drive", "C=" + self.drive, "C:\\READY.COM"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            seen = b""
            deadline = time.monotonic() + 30
            while b"ready\r\n" not in seen and time.monotonic() < deadline:
                if select.select([p.stdout], [], [], 1)[0]:
                    chunk = os.read(p.stdout.fileno(), 4096)
                    if not chunk:
                        break
                    seen += chunk
            self.assertIsNone(p.poll())   # still looping
            self.assertEqual(seen, b"ready\r\n")
        finally:
            p.kill()
            p.wait()
            p.stdout.close()


if __name__ == "__main__":
    unittest.main()
