"""keldo-pc's layers import downward only: a file of platform/ includes
headers of its own layer and of the layers below it, never of one above.
From the bottom: machine/ (CPU, memory, interrupt dispatch, clock), bios/
(BIOS services, keyboard and screen), fs/ (the file systems behind the
drives, and the interface of the block devices under FAT), disks/ (disk
images: the block devices, their DOS driver, INT 13h, booting from one),
dos/ (the DOS kernel, the one layer that knows the others), terminal/ (the
screen and the keys at a terminal, over the BIOS's), and on top the program
itself (main.cpp, options)."""
import os
import re
import unittest

PLATFORM = os.path.join(os.path.dirname(__file__), "..", "..", "platform")
LAYERS = ["machine", "bios", "fs", "disks", "dos", "terminal"]
PROGRAM = len(LAYERS)   # the files of platform/ itself
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """The rank of a file given by its path inside platform/."""
    top = path.split("/")[0]
    if "/" not in path:
        return PROGRAM
    if top not in LAYERS:
        raise KeyError("platform/%s/ is no known layer" % top)
    return LAYERS.index(top)


def upward_includes():
    """Every include of a header from a layer above the including file's."""
    found = []
    for folder, _, files in os.walk(PLATFORM):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), PLATFORM).replace(os.sep, "/")
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(PLATFORM, header)):
                    continue   # not one of keldo-pc's own
                if layer_of(header) > layer_of(path):
                    found.append("%s includes %s" % (path, header))
    return sorted(found)


class LayersTest(unittest.TestCase):
    def test_includes_go_downward_only(self):
        self.assertEqual(upward_includes(), [])


if __name__ == "__main__":
    unittest.main()
