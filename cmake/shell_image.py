#!/usr/bin/env python3
"""Makes shell.com: the resident part, then the transient part with its
checksum written into its header (the checksum the resident part computes
over the code and read-only data before it runs them).

Usage: shell_image.py RESIDENT.bin TRANSIENT.bin OUT.com
"""
import struct
import sys

ORIGIN = 0x100          # both parts begin at offset 100h of their segment
COM_LIMIT = 0xFF00      # what DOS loads of a .COM file


def checksum(data):
    """The sum of the doublewords and the sum of the running sums, joined."""
    s1 = s2 = 0
    for (word,) in struct.iter_unpack("<I", data):
        s1 = (s1 + word) & 0xFFFFFFFF
        s2 = (s2 + s1) & 0xFFFFFFFF
    return s1 ^ s2


def main(resident_path, transient_path, out_path):
    with open(resident_path, "rb") as f:
        resident = f.read()
    with open(transient_path, "rb") as f:
        transient = bytearray(f.read())
    if len(resident) % 16:
        sys.exit("shell_image: the resident part is not whole paragraphs")
    if transient[4:8] != b"KLDT":
        sys.exit("shell_image: the transient part has no header")
    checked_end, image_end = struct.unpack_from("<HH", transient, 8)
    if image_end - ORIGIN != len(transient) or checked_end % 4:
        sys.exit("shell_image: the transient part's header does not match its image")
    struct.pack_into("<I", transient, 0, checksum(transient[4:checked_end - ORIGIN]))
    image = resident + transient
    if len(image) > COM_LIMIT:
        sys.exit("shell_image: shell.com is %d bytes, more than DOS loads of a .COM file" % len(image))
    with open(out_path, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main(*sys.argv[1:])
