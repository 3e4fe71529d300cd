"""Typing command lines into the shell on keldo-pc and the transcript that
results, for the shell's end-to-end tests."""
import os
import struct
import subprocess
import tempfile
from keldo import BUILD, DriveTest

VERSION = "Keldo Version 7.1.5"
BANNER = (VERSION + "\r\nCommand interpreter of the Keldo operating system for IBM PC compatibles."
          "\r\nProvided as is, without warranty of any kind.\r\n\r\n")


def bat(*lines):
    """A batch file's text: each line ended by CR LF."""
    return "".join(line + "\r\n" for line in lines)


def elf_symbol(elf, name):
    """The value of a symbol of one of the built ELF files."""
    out = subprocess.run(["nm", os.path.join(BUILD, elf)], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == name:
            return int(parts[0], 16)
    raise KeyError(name)


# Where the resident part keeps the segment of the transient part.
RESIDENT_TRANSIENT = 40


def shell_symbol(name):
    """Where one of the shell's variables lies, for sh_peek and sh_poke: the
    resident part's word that holds the segment of the commands' part, and
    the variable's offset there (POINTER:OFFSET, in hexadecimal)."""
    pointer = elf_symbol("shell_resident.elf", "resident") + RESIDENT_TRANSIENT
    return "%x:%x" % (pointer, elf_symbol("shell.elf", name))


class ShellTest(DriveTest):
    programs = ("shell",)

    def shell(self, lines=(), options=(), tail=(), screen=False):
        """Runs the shell with lines typed; the run ends when the keys do."""
        keys = "".join(line + "\r" for line in lines)
        r = self.run_dos("C:\\SHELL.COM", *tail, keys=keys, options=options, screen=screen)
        self.assertEqual(r.status, 3, "the shell should wait for more keys:\n" + r.err)
        return r

    def session(self, steps, prompt="C>"):
        """The transcript of typing each (line, output) pair at the prompt,
        with echo on: the line, its output and the empty line after it."""
        return BANNER + prompt + "".join(line + "\r\n" + out + "\r\n" + prompt for line, out in steps)

    def outputs(self, lines, options=(), prompt="C>", tail=()):
        """What each typed line printed, cut out of the transcript."""
        r = self.shell(lines, options=options, tail=tail)
        text = r.text
        self.assertTrue(text.startswith(BANNER + prompt), text)
        text = text[len(BANNER + prompt):]
        outs = []
        for line in lines:
            head = line + "\r\n"
            self.assertTrue(text.startswith(head), (line, text))
            text = text[len(head):]
            end = text.index("\r\n" + prompt) if ("\r\n" + prompt) in text else None
            self.assertIsNotNone(end, (line, text))
            outs.append(text[:end])
            text = text[end + 2 + len(prompt):]
        self.assertEqual(text, "")
        return outs

    def memory_at_exit(self, keys, options=()):
        """Conventional memory when the run ends after the keys."""
        with tempfile.TemporaryDirectory(prefix="keldo-memory-") as folder:
            dump = os.path.join(folder, "memory.bin")
            self.run_dos("C:\\SHELL.COM", keys=keys, options=("--dump-memory", dump, *options))
            with open(dump, "rb") as f:
                return f.read()

    @staticmethod
    def memory_blocks(memory):
        """The memory blocks in use: (owner, paragraphs, segment) each."""
        blocks, mcb = [], 0x400
        while mcb < 0xA000:
            kind, owner, size = struct.unpack_from("<BHH", memory, mcb * 16)
            if owner:
                blocks.append((owner, size, mcb + 1))
            if kind != ord("M"):
                return blocks
            mcb += size + 1
        return blocks

    def tree(self, top=None):
        """What a folder (the drive by default) holds: {path: bytes} for
        each file, {path + "/": None} for each folder, paths relative to it
        with "/" between names, the programs the test copied in left out."""
        top = top or self.drive
        found = {}
        for folder, dirs, files in os.walk(top):
            rel = os.path.relpath(folder, top)
            prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
            found.update({prefix + d + "/": None for d in dirs})
            for f in files:
                if prefix or f not in {n.upper() + ".COM" for n in self.programs}:
                    with open(os.path.join(folder, f), "rb") as h:
                        found[prefix + f] = h.read()
        return found
