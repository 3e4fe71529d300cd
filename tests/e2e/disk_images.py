"""Diskette and disk images for the disk tests, made with mkfs.fat and mtools."""
import os
import shutil
import struct
import subprocess

# mkfs.fat sizes in KB of the diskette formats.
DISKETTES = {"360K": 360, "720K": 720, "1.44M": 1440, "2.88M": 2880}
SECTOR = 512


def make_image(path, kb, fat=12, sector_size=None, extra=()):
    """A freshly formatted FAT image of kb kilobytes."""
    if os.path.exists(path):
        os.remove(path)
    cmd = ["mkfs.fat", "-C", "-F", str(fat), "-i", "1234ABCD"]
    if sector_size:
        cmd += ["-S", str(sector_size)]
    cmd += list(extra) + [path, str(kb)]
    subprocess.run(cmd, check=True, capture_output=True)
    return path


def copy_in(image, host_file, name):
    """Copies host_file into the image's root directory as name."""
    subprocess.run(["mcopy", "-i", image, host_file, "::" + name], check=True, capture_output=True)


def read_sector(image, n, size=SECTOR):
    with open(image, "rb") as f:
        f.seek(n * size)
        return f.read(size)


def patch(image, offset, data):
    with open(image, "r+b") as f:
        f.seek(offset)
        f.write(data)


def geometry(sector):
    """The geometry record of a boot sector as a dict."""
    names = ("bytes_per_sector", "sectors_per_cluster", "reserved", "fats", "root_entries",
             "total16", "media", "sectors_per_fat", "sectors_per_track", "heads", "hidden", "total32")
    return dict(zip(names, struct.unpack_from("<HBHBHHBHHHII", sector, 0x0B)))


def tools_present():
    return all(shutil.which(t) for t in ("mkfs.fat", "mcopy"))
