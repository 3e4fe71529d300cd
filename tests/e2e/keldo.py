"""Runs DOS programs on keldo-pc for the end-to-end tests."""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib
from dataclasses import dataclass

BUILD = os.environ.get("KELDO_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BUILD = os.path.abspath(BUILD)
KELDO_PC = os.path.join(BUILD, "keldo-pc")
# A folder, when set: every run leaves its memory at exit there, compressed,
# named after the test that made it (scripts/stack-depth reads them).
MEMORY_DUMPS = os.environ.get("KELDO_MEMORY_DUMPS")
_dump_count = itertools.count()


def program(name):
    """Host path of a built DOS program (name without extension)."""
    return os.path.join(BUILD, name + ".com")


@dataclass
class Run:
    status: int
    out: bytes          # everything written to the console, as bytes
    err: str
    screen: str = ""    # the --screen dump, when asked for
    peak_kb: int = 0    # the most memory keldo-pc held resident, in KB (see run_measured)

    @property
    def text(self):
        return self.out.decode("latin-1")


def keldo(args, keys=None, screen=False, timeout=60, cwd=None):
    """Runs keldo-pc with args; keys (bytes or str) are typed."""
    cmd = [KELDO_PC]
    tmp = tempfile.mkdtemp(prefix="keldo-run-")
    try:
        if keys is not None:
            kf = os.path.join(tmp, "keys")
            with open(kf, "wb") as f:
                f.write(keys.encode("latin-1") if isinstance(keys, str) else keys)
            cmd += ["--keys", kf]
        sf = os.path.join(tmp, "screen")
        if screen:
            cmd += ["--screen", sf]
        mf = os.path.join(tmp, "memory")
        if MEMORY_DUMPS:
            cmd += ["--dump-memory", mf]
        cmd += list(args)
        status, out, err, peak = run_measured(cmd, timeout, cwd)
        if MEMORY_DUMPS and os.path.exists(mf):
            keep_memory_dump(mf)
        dump = ""
        if screen and os.path.exists(sf):
            with open(sf, encoding="latin-1") as f:
                dump = f.read()
        return Run(status, out, err.decode("latin-1"), dump, peak)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def run_measured(cmd, timeout, cwd=None):
    """Runs cmd to its end: its status (negative: the signal that ended it),
    standard output and error, and its peak resident memory in KB (an upper
    bound: the kernel counts the test process's own, as the child was forked
    from it before it ran cmd). Past timeout seconds it is killed and
    subprocess.TimeoutExpired raised."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err, cwd=cwd)
        killed = threading.Event()

        def kill():
            killed.set()
            p.kill()

        timer = threading.Timer(timeout, kill)
        timer.start()
        try:
            _, wait_status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(wait_status)   # reaped here, not by Popen
        finally:
            timer.cancel()
        if killed.is_set():
            raise subprocess.TimeoutExpired(cmd, timeout)
        out.seek(0)
        err.seek(0)
        return p.returncode, out.read(), err.read(), usage.ru_maxrss


def keep_memory_dump(path):
    frame = sys._getframe(1)
    while frame and not isinstance(frame.f_locals.get("self"), unittest.TestCase):
        frame = frame.f_back
    name = frame.f_locals["self"].id() if frame else "run"
    with open(path, "rb") as f:
        data = zlib.compress(f.read(), 1)
    kept = os.path.join(MEMORY_DUMPS, "%s.%d.%d.z" % (name, os.getpid(), next(_dump_count)))
    with open(kept, "wb") as f:
        f.write(data)


class DriveTest(unittest.TestCase):
    """A test with a fresh host folder as drive C:, the built programs copied in."""

    programs = ()   # names of built programs to copy into C:\

    def setUp(self):
        self.drive = tempfile.mkdtemp(prefix="keldo-c-")
        self.addCleanup(shutil.rmtree, self.drive, True)
        for name in self.programs:
            shutil.copy(program(name), os.path.join(self.drive, name.upper() + ".COM"))

    def path(self, *parts):
        return os.path.join(self.drive, *parts)

    def write(self, name, data):
        p = self.path(*name.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)
        return p

    def read(self, name):
        with open(self.path(*name.split("/")), "rb") as f:
            return f.read()

    def run_dos(self, prog, *tail, keys=None, options=(), screen=False, timeout=60):
        args = ["--drive", "C=" + self.drive, *options, prog, *tail]
        return keldo(args, keys=keys, screen=screen, timeout=timeout)

    def run_typed_lines(self, prog, cases, options=()):
        """Types each case's line into prog, then an empty line that ends it;
        the transcript must be each line's echo followed by exactly its
        expected answer (with the answer's own line ends), and then the
        empty line's echo."""
        keys = "".join(line + "\r" for line, _ in cases) + "\r"
        r = self.run_dos(prog, keys=keys, options=options)
        self.assertEqual(r.status, 0, r.err)
        text = r.text
        for line, expected in cases:
            head = line + "\r\n"
            self.assertTrue(text.startswith(head), (line, text))
            text = text[len(head):]
            self.assertTrue(text.startswith(expected), (line, text))
            text = text[len(expected):]
        self.assertEqual(text, "\r\n")
