"""Random INT 21h calls and back-door lines from a seed (the program
pc_random): keldo-pc neither crashes nor faults, what DOS writes for the
program stays in the program's buffers, nothing outside the mapped drives
changes on the host and the FAT volume of the image drive stays sound,
however hostile the names and registers.

A failure names its seed; KELDO_RANDOM_SEEDS=4,5,6 runs other seeds and
KELDO_RANDOM_CALLS=N another number of calls per run."""
import os
import random
import shutil
import stat
import subprocess
import tempfile
import unittest
from disk_images import make_image
from keldo import BUILD, keldo

SEEDS = [int(s) for s in os.environ.get("KELDO_RANDOM_SEEDS", "1,2,3").split(",")]
CALLS = int(os.environ.get("KELDO_RANDOM_CALLS", "2000"))


def keys_for(seed):
    """Lines for the calls that read the keyboard: a digit and letters, so
    that none names a file the calls made; an Escape ends them."""
    rnd = random.Random(seed)
    lines = ["9z" + "".join(rnd.choice("abcdefghijklmnopqrstuvwxyz0123456789 ") for _ in range(rnd.randrange(15)))
             for _ in range(800)]
    return "\r".join(lines) + "\r\x1b"


def snapshot(root, skip):
    """Every entry under root but the folders in skip: its kind, mode, size,
    modification time, contents or link target, and extended attributes."""
    seen = {}
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(top, d) not in skip]
        for name in dirs + files:
            p = os.path.join(top, name)
            st = os.lstat(p)
            if stat.S_ISLNK(st.st_mode):
                body = os.readlink(p)
            elif stat.S_ISREG(st.st_mode):
                with open(p, "rb") as f:
                    body = f.read()
            else:
                body = None
            attrs = {a: os.getxattr(p, a, follow_symlinks=False) for a in os.listxattr(p, follow_symlinks=False)}
            seen[os.path.relpath(p, root)] = (st.st_mode, st.st_size, st.st_mtime_ns, body, attrs)
    return seen


class RandomCallsTest(unittest.TestCase):
    def make_tree(self):
        """A fresh tree for each seed, so that a seed repeats alone: the
        mapped drives lie beside a folder and files they must not reach,
        with links inside them that lead out."""
        self.root = tempfile.mkdtemp(prefix="keldo-random-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.drive = os.path.join(self.root, "drive")
        self.drive2 = os.path.join(self.root, "drive2")
        outside = os.path.join(self.root, "outside")
        for d in (self.drive, self.drive2, os.path.join(self.drive, "DIR"), os.path.join(outside, "sub")):
            os.makedirs(d)
        for p in (os.path.join(outside, "SECRET.TXT"), os.path.join(outside, "sub", "deep.txt"),
                  os.path.join(self.root, "SECRET.TXT")):
            with open(p, "w") as f:
                f.write("not for DOS\n")
        os.setxattr(os.path.join(outside, "SECRET.TXT"), "user.keldo.attributes", b"A")
        os.symlink("../outside", os.path.join(self.drive, "LINK_OUT"))
        os.symlink(outside, os.path.join(self.drive, "ABS_LINK"))
        os.symlink("../SECRET.TXT", os.path.join(self.drive, "FILE_LINK"))
        os.symlink("../../outside", os.path.join(self.drive, "DIR", "UP_LINK"))
        # E: is a diskette image, whose FAT volume must stay sound.
        self.images = os.path.join(self.root, "images")
        os.mkdir(self.images)
        self.image = make_image(os.path.join(self.images, "e.img"), 1440)
        for name in ("pc_random", "shell"):
            shutil.copy(os.path.join(BUILD, name + ".com"), os.path.join(self.drive, name.upper() + ".COM"))

    def run_seed(self, seed, program, keys, status):
        self.make_tree()
        before = snapshot(self.root, {self.drive, self.drive2, self.images})
        # The clock and the free space are fixed, so that a seed repeats.
        args = ["--drive", "C=" + self.drive, "--drive", "D=" + self.drive2, "--free", "C=10000000",
                "--free", "D=20000", "--disk", "E=" + self.image, "--clock", "2024-01-01T00:00:00", *program]
        seed_text = "seed %d (KELDO_RANDOM_SEEDS=%d repeats it)" % (seed, seed)
        try:
            r = keldo(args, keys=keys)
        except subprocess.TimeoutExpired:
            self.fail(seed_text + ": keldo-pc did not end")
        fault = r.err.find("keldo-pc: guest fault")
        why = seed_text + ":\n" + (r.err[fault:] if fault >= 0 else r.err[-2000:])
        self.assertLess(fault, 0, why)
        self.assertEqual(r.status, status, why)
        end = r.text.rfind("random calls")
        self.assertTrue(r.text[end:].startswith("random calls done\r\n"), why + "\n" + r.text[end:end + 200])
        self.assertEqual(snapshot(self.root, {self.drive, self.drive2, self.images}), before, why)
        check = subprocess.run(["fsck.fat", "-n", self.image], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, why + "\n" + check.stdout[-2000:])

    def test_random_calls(self):
        for seed in SEEDS:
            with self.subTest(seed=seed):
                self.run_seed(seed, ["C:\\PC_RANDOM.COM", str(seed), str(CALLS)], keys_for(seed), 0)

    def test_random_calls_and_back_door_lines(self):
        # Under the shell, which waits for the next line when the program is done.
        for seed in SEEDS:
            with self.subTest(seed=seed):
                keys = "pc_random %d %d b\r" % (seed, CALLS) + keys_for(seed)
                self.run_seed(seed, ["C:\\SHELL.COM"], keys, 3)


if __name__ == "__main__":
    unittest.main()
