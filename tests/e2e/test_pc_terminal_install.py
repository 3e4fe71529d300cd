"""keldo-pc installed as a Linux program: the Debian package cpack makes,
unpacked into a scratch root, holds keldo-pc, the DOS programs and the
demonstration files, and the manual page; the installed keldo-pc started
without a program runs the installed shell with the current folder as C:.
Every option keldo-pc's usage names is documented."""
import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from keldo import BUILD, KELDO_PC
from test_pc_terminal import Terminal

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class PackageTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="keldo-package-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_the_package_installs_and_starts_the_shell(self):
        p = subprocess.run(["cpack", "-G", "DEB", "-B", self.tmp], cwd=BUILD, capture_output=True, timeout=600)
        self.assertEqual(p.returncode, 0, (p.stdout + p.stderr).decode(errors="replace"))
        debs = glob.glob(os.path.join(self.tmp, "*.deb"))
        self.assertEqual(len(debs), 1, debs)
        depends = subprocess.run(["dpkg-deb", "-f", debs[0], "Depends"], capture_output=True, text=True).stdout
        for library in ("libunicorn2", "libncursesw6"):
            self.assertIn(library, depends)
        root = os.path.join(self.tmp, "root")
        subprocess.run(["dpkg", "-x", debs[0], root], check=True)
        share = os.path.join(root, "usr", "share", "keldo")
        self.assertEqual(sorted(os.listdir(share)),
                         sorted(["shell.com", "shell.elf", "kld_boot.com", "kld_boot.elf"] + os.listdir(
                             os.path.join(TOP, "demo"))))
        with open(os.path.join(share, "shell.com"), "rb") as a, open(os.path.join(BUILD, "shell.com"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.assertTrue(os.path.exists(os.path.join(root, "usr", "share", "man", "man1", "keldo-pc.1.gz")))
        installed = os.path.join(root, "usr", "bin", "keldo-pc")

        # Without a program, in a folder of one's own: the shell, with that
        # folder as C: and the installed files on Z:, which PATH names.
        work = os.path.join(self.tmp, "work")
        os.mkdir(work)
        with open(os.path.join(work, "MINE.TXT"), "w") as f:
            f.write("mine\r\n")
        with open(os.path.join(work, "keys"), "wb") as f:
            f.write(b"type mine.txt\rtype z:\\notes.txt\rset\r")
        r = subprocess.run([installed, "--keys", "keys"], cwd=work, capture_output=True, timeout=60)
        text = r.stdout.decode("latin-1")
        self.assertEqual(r.returncode, 3, r.stderr)   # at the prompt when the keys ran out
        self.assertIn("Keldo Version 7.1.5", text)
        self.assertIn("C>type mine.txt\r\n\r\nMINE.TXT\r\nmine\r\n", text)
        with open(os.path.join(TOP, "demo", "NOTES.TXT"), "rb") as f:
            self.assertIn(f.read().decode("latin-1"), text)
        self.assertIn("PATH=Z:\\\r\nCOMSPEC=Z:\\SHELL.COM\r\n", text)
        # And at a terminal.
        t = Terminal([], cwd=work, keldo_pc=installed)
        self.addCleanup(lambda: t.process.poll() is None and t.process.kill())
        t.wait_raw()
        self.assertTrue(t.wait("C>"))
        t.type(b"dir\r")
        self.assertTrue(t.wait("MINE     TXT"))
        t.type(b"\x1d")
        self.assertEqual(t.finish()[0], 0)

        # A keldo-pc with no shell beside it says so.
        alone = os.path.join(self.tmp, "alone")
        os.mkdir(alone)
        shutil.copy(installed, alone)
        r = subprocess.run([os.path.join(alone, "keldo-pc")], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith("keldo-pc: no program given, and no shell.com in share/keldo"
                                            " beside keldo-pc\nusage: keldo-pc"), r.stderr)

    def test_every_option_is_documented(self):
        usage = subprocess.run([KELDO_PC, "--help"], capture_output=True, text=True).stdout
        options = sorted(set(re.findall(r"--[a-z][a-z-]*", usage)))
        self.assertIn("--no-history", options)
        with open(os.path.join(TOP, "platform", "keldo-pc.1")) as f:
            manual = f.read().replace("\\-", "-")
        with open(os.path.join(TOP, "README.md")) as f:
            readme = f.read()
        for option in options + ["--help"]:
            with self.subTest(option=option):
                self.assertRegex(manual, r"\.B[IR]? %s\b" % re.escape(option))
                self.assertTrue("`%s" % option in readme, "README.md lacks %s" % option)


if __name__ == "__main__":
    unittest.main()
