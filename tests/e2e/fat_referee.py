"""The Linux FAT tools as the referee of the FAT images keldo-pc writes:
fsck.fat says whether a volume is whole, mtools what it holds. An image
may be partitioned: offset is where its volume starts."""
import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_LOWER_CASE="0")


def _target(image, offset=0):
    return "%s@@%d" % (image, offset) if offset else image


def _mtools(*args, check=True):
    return subprocess.run(list(args), capture_output=True, env=ENV, check=check)


def fsck(image, offset=0, size=None):
    """fsck.fat -n's report on the volume: (exit status, output)."""
    path = image
    tmp = None
    if offset:
        tmp = tempfile.mkdtemp(prefix="keldo-fsck-")
        path = os.path.join(tmp, "volume.img")
        with open(image, "rb") as f, open(path, "wb") as out:
            f.seek(offset)
            out.write(f.read(size) if size else f.read())
    try:
        r = subprocess.run(["fsck.fat", "-n", path], capture_output=True)
        return r.returncode, (r.stdout + r.stderr).decode("latin-1")
    finally:
        if tmp:
            shutil.rmtree(tmp, True)


@dataclass
class Listed:
    short: str          # "NAME.EXT"
    long: str           # "" when it has none
    size: int           # 0 for a folder
    is_dir: bool
    stamp: str          # "YYYY-MM-DD HH:MM", to the minute as mdir shows it


_ROW = re.compile(r"^(.{8}) (.{3}) +(<DIR>|\d+) +(\d{4}-\d\d-\d\d) +(\d+):(\d\d)(?:\s+(.*?))?\s*$")


def listing(image, folder="", offset=0):
    """The entries of a folder ("" the root, "SUB/X") as mdir -a shows them, by short name."""
    out = _mtools("mdir", "-a", "-i", _target(image, offset), "::/" + folder).stdout.decode("latin-1")
    entries = {}
    for line in out.splitlines():
        m = _ROW.match(line)
        if not m or m.group(1).strip() in (".", ".."):
            continue
        base, ext = m.group(1).rstrip(), m.group(2).rstrip()
        short = base + ("." + ext if ext else "")
        stamp = "%s %02d:%s" % (m.group(4), int(m.group(5)), m.group(6))
        entries[short] = Listed(short, m.group(7) or "", 0 if m.group(3) == "<DIR>" else int(m.group(3)),
                                m.group(3) == "<DIR>", stamp)
    return entries


def attributes(image, offset=0):
    """The R, H, S, A letters mattrib shows for every path ("/SUB/file.txt")."""
    out = _mtools("mattrib", "-/", "-i", _target(image, offset), "::/").stdout.decode("latin-1")
    found = {}
    for line in out.splitlines():
        m = re.match(r"^(.{10})\s*::(/.*)$", line)
        if m:
            found[m.group(2)] = "".join(ch for ch in "RHSA" if ch in m.group(1))
    return found


def set_attributes(image, change, path, offset=0):
    """mattrib's change ("+r", "-a") of an entry."""
    _mtools("mattrib", "-i", _target(image, offset), change, "::/" + path)


def read(image, path, offset=0):
    """The bytes of a file, as mtools reads them."""
    return _mtools("mcopy", "-n", "-i", _target(image, offset), "::/" + path, "-").stdout


def put(image, data, path, offset=0):
    """Puts a file with these bytes on the image with mtools."""
    tmp = tempfile.mkdtemp(prefix="keldo-put-")
    try:
        src = os.path.join(tmp, "data")
        with open(src, "wb") as f:
            f.write(data)
        _mtools("mcopy", "-n", "-i", _target(image, offset), src, "::/" + path)
    finally:
        shutil.rmtree(tmp, True)


def mkdir(image, path, offset=0, exist_ok=False):
    _mtools("mmd", "-i", _target(image, offset), "::/" + path, check=not exist_ok)


def free_bytes(image, offset=0):
    """The free space mdir reports."""
    out = _mtools("mdir", "-i", _target(image, offset), "::/").stdout.decode("latin-1")
    return int(re.search(r"([\d ]+) bytes free", out).group(1).replace(" ", ""))
