"""Bootable images for the boot tests: formatted by mkfs.fat, the kernel
files put on by mtools, the Keldo boot sector written by kld_boot itself."""
import os
import shutil
import subprocess
import tempfile
from disk_images import copy_in, geometry, make_image, read_sector
from keldo import BUILD, KELDO_PC, keldo, program

QEMU = "qemu-system-i386"

# nasm output, a flat binary (the build names it .com).
KERNEL = os.path.join(BUILD, "kernel_test.com")
DISK_ERROR = "Not an Keldo system disk or disk error\r\nPress any key to continue...\r\n"


def make_bootable(path, kb, fat=12, files=("KELDOBIO.SYS", "KELDO.SYS"), kernel=KERNEL, extra=()):
    """An image with files in root directory order; KELDOBIO.SYS is the
    kernel file (the test kernel unless told), KELDO.SYS and any other name
    a small text file."""
    make_image(path, kb, fat=fat, extra=extra)
    work = tempfile.mkdtemp(prefix="keldo-boot-")
    try:
        other = os.path.join(work, "other")
        with open(other, "wb") as f:
            f.write(b"the second kernel file\r\n")
        for name in files:
            copy_in(path, kernel if name == "KELDOBIO.SYS" else other, name)
        shutil.copy(program("kld_boot"), os.path.join(work, "KLD_BOOT.COM"))
        r = keldo(["--drive", "C=" + work, "--disk", "A=" + path, "C:\\KLD_BOOT.COM", "/s"])
        if r.status != 0:
            raise RuntimeError("kld_boot failed: %r %s" % (r.text, r.err))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return path


def expected_report(path):
    """What the test kernel prints when the boot sector hands over correctly."""
    g = geometry(read_sector(path, 0))
    root = g["reserved"] + g["fats"] * g["sectors_per_fat"] + g["hidden"]
    root_sectors = (g["root_entries"] + 15) // 16
    cluster = int.from_bytes(read_sector(path, root)[0x1A:0x1C], "little")
    last = (cluster - 2) * g["sectors_per_cluster"] + root + root_sectors + 2
    spt, heads = g["sectors_per_track"], g["heads"]
    cylinder = last // spt // heads
    cl = (last % spt + 1) | ((cylinder >> 2) & 0xC0)
    total = g["total32"]
    if g["total16"]:
        total = (total & 0xFFFF0000) | g["total16"]
    regs = "AX=%04X BX=%04X CX=%02X%02X DX=0000 SI=7BE2 DI=0000 BP=7BD4 SP=7BD4" % (
        root >> 16, root & 0xFFFF, g["media"], cl)
    report = ("kernel " + regs + " CS=0070 DS=0000 ES=0000 SS=0000\r\n"
              "table ok\r\nsectors ok\r\nboot sector ok\r\nsectors=%08X\r\n" % total)
    trace = regs + "\nCS=0070 DS=0000 ES=0000 SS=0000"
    return report, trace


def qemu_boot(image, work):
    """Boots a diskette image on qemu-system-i386, headless, the test
    kernel reporting on the debug console port E9h and leaving through the
    debug exit device: (qemu's exit status, the report)."""
    log = os.path.join(work, "debugcon.txt")
    if os.path.exists(log):
        os.remove(log)
    p = subprocess.run([QEMU, "-display", "none", "-nodefaults", "-machine", "pc", "-m", "4",
                        "-drive", "file=%s,format=raw,if=floppy,snapshot=on" % image,
                        "-boot", "a", "-no-reboot", "-debugcon", "file:" + log,
                        "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    with open(log, "rb") as f:
        return p.returncode, f.read().decode("latin-1")
