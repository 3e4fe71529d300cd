"""Random code from a seed, run as .COM programs with a small instruction
limit: random bytes, and random mixes of instructions with prefixes (LOCK,
repeats, segment, operand and address size), stores into the program's own
code and writes to the control and debug registers among them. Whatever
the bytes, keldo-pc neither dies by a signal nor stalls nor grows its
memory past its bound, and each run ends in a way keldo-pc reports: the
instruction limit, a guest fault, or the program's own end.

The bytes hold no INT instruction (CDh becomes NOP): DOS and BIOS calls
from random registers are what tests/e2e/test_pc_random.py tries.

A failure names its seed and program. KELDO_CODE_SEEDS=4,5,10-20 runs other
seeds, KELDO_CODE_PROGRAMS=N another number of programs of each kind per
seed, and KELDO_CODE_LIMIT=N another instruction limit."""
import os
import random
import shutil
import subprocess
import tempfile
import unittest
from keldo import KELDO_PC, run_measured


def seeds(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += list(range(int(lo), int(hi or lo) + 1))
    return out


SEEDS = seeds(os.environ.get("KELDO_CODE_SEEDS", "1,2,3"))
PROGRAMS = int(os.environ.get("KELDO_CODE_PROGRAMS", "15"))
LIMIT = int(os.environ.get("KELDO_CODE_LIMIT", "20000"))
MEMORY_BOUND_KB = 256 * 1024
TIMEOUT = 60   # seconds: a run that takes longer has stalled

PREFIXES = [0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3]


def modrm(rnd):
    """A ModRM byte and the displacement it takes (16-bit addressing)."""
    m = rnd.randrange(256)
    mod, rm = m >> 6, m & 7
    disp = {0: 2 if rm == 6 else 0, 1: 1, 2: 2, 3: 0}[mod]
    return bytes([m]) + bytes(rnd.randrange(256) for _ in range(disp))


def imm(rnd, n):
    return bytes(rnd.randrange(256) for _ in range(n))


def instruction(rnd, start, here):
    """One instruction of the mix, its prefixes first."""
    pre = bytes(rnd.choice(PREFIXES) for _ in range(rnd.choice([0, 0, 0, 1, 1, 2, 3])))
    kind = rnd.randrange(15)
    if kind == 0:     # ALU r/m,r and r,r/m: ADD ... CMP
        body = bytes([rnd.randrange(8) * 8 + rnd.randrange(4)]) + modrm(rnd)
    elif kind == 1:   # group 1 with an immediate
        op = rnd.choice([0x80, 0x81, 0x83])
        body = bytes([op]) + modrm(rnd) + imm(rnd, 2 if op == 0x81 else 1)
    elif kind == 2:   # groups 3 and 4/5: TEST NOT NEG MUL DIV, INC DEC CALL JMP PUSH
        body = bytes([rnd.choice([0xF6, 0xF7, 0xFE, 0xFF])]) + modrm(rnd)
    elif kind == 3:   # XCHG, MOV, LEA, segment moves
        body = bytes([rnd.choice([0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E])]) + modrm(rnd)
    elif kind == 4:   # string instructions
        body = bytes([rnd.randrange(0xA4, 0xB0)])
    elif kind == 5:   # the bit tests, CMPXCHG, XADD, CMPXCHG8B
        op = rnd.choice([0xA3, 0xAB, 0xB3, 0xBB, 0xBA, 0xB0, 0xB1, 0xC0, 0xC1, 0xC7])
        body = bytes([0x0F, op]) + modrm(rnd) + imm(rnd, 1 if op == 0xBA else 0)
    elif kind == 6:   # one-byte instructions (INC, DEC, PUSH, POP of each register)
        op = rnd.choice([0x40, 0x48, 0x50, 0x58, 0x90, 0x9C, 0x9D, 0x98, 0x99, 0xF5, 0xF8, 0xF9,
                         0xFC, 0xFD, 0x27, 0x2F, 0x37, 0x3F, 0xD7, 0x9E, 0x9F, 0x60, 0x61])
        body = bytes([op + (rnd.randrange(8) if op in (0x40, 0x48, 0x50, 0x58) else 0)])
    elif kind == 7:   # a short jump within the mix
        body = bytes([rnd.choice([0xEB, 0xE2] + list(range(0x70, 0x80))), rnd.randrange(256)])
    elif kind == 8:   # a store into the program's own code: MOV byte/word [disp16], imm
        target = start + rnd.randrange(max(1, here - start + 16))
        body = bytes([0xC6, 0x06]) + target.to_bytes(2, "little") + imm(rnd, 1)
        if rnd.random() < 0.5:
            body = bytes([0xC7, 0x06]) + target.to_bytes(2, "little") + imm(rnd, 2)
    elif kind == 9:   # FPU
        body = bytes([rnd.randrange(0xD8, 0xE0)]) + modrm(rnd)
    elif kind == 10:  # shifts and rotates
        body = bytes([rnd.choice([0xC0, 0xC1, 0xD0, 0xD1, 0xD2, 0xD3])]) + modrm(rnd)
        body += imm(rnd, 1 if body[0] in (0xC0, 0xC1) else 0)
    elif kind == 11:  # two-byte opcodes at random
        body = bytes([0x0F, rnd.randrange(256)]) + modrm(rnd)
    elif kind == 12:  # MOV register, immediate
        body = bytes([rnd.randrange(0xB0, 0xC0)]) + imm(rnd, 2)
    elif kind == 13:  # control and debug registers, to and from, and the machine status word
        body = bytes([0x0F, rnd.choice([0x20, 0x21, 0x22, 0x23]), 0xC0 | rnd.randrange(64)])
        if rnd.random() < 0.3:
            body = bytes([0x0F, 0x01, 0xC0 | rnd.choice([4, 6]) << 3 | rnd.randrange(8)])   # SMSW, LMSW
    else:             # PUSH, POP of segment registers, ENTER, LEAVE, and the like
        body = bytes([rnd.choice([0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F, 0xC9, 0xCC, 0xCE, 0xF1])])
    return pre + body


def instruction_mix(rnd):
    """A round of random instructions after registers that point into the
    program, then a jump back to its start."""
    code = bytearray(bytes.fromhex("BB0001BE0001BF0002B90400"))   # BX, SI = 100h, DI = 200h, CX = 4
    start = 0x100 + len(code)
    for _ in range(rnd.randrange(4, 120)):
        code += instruction(rnd, start, 0x100 + len(code))
    code += b"\xE9" + (start - (0x100 + len(code) + 3)).to_bytes(2, "little", signed=True)
    return bytes(code).replace(b"\xCD", b"\x90")


def random_bytes(rnd):
    return bytes(rnd.randrange(256) for _ in range(rnd.randrange(16, 2048))).replace(b"\xCD", b"\x90")


def sound_end(status, err):
    """Whether a run ended as keldo-pc reports: the limit, a guest fault,
    or the program's own end (INT 20h through its PSP, for one), with
    nothing on standard error but keldo-pc's own lines."""
    lines = err.splitlines()
    for i, line in enumerate(lines):   # unicorn's own last words, before keldo-pc's report of them
        if line.endswith(": tcg fatal error"):
            if lines[i + 1:i + 2] != ["keldo-pc: guest fault: the CPU library failed (SIGABRT)"]:
                return False
            del lines[i]
            break
    own = all(line.startswith(("keldo-pc: ", "AX=", "CS=", "code at ")) for line in lines)
    if status == 4:
        return own and "keldo-pc: instruction limit reached" in lines
    if status == 2:
        return own and any(line.startswith(("keldo-pc: guest fault: ", "keldo-pc: the CPU halted")) for line in lines)
    return own and 0 <= status <= 255


class RandomCodeTest(unittest.TestCase):
    def run_program(self, seed, name, code):
        drive = tempfile.mkdtemp(prefix="keldo-code-")
        self.addCleanup(shutil.rmtree, drive, True)
        with open(os.path.join(drive, "R.COM"), "wb") as f:
            f.write(code)
        cmd = [KELDO_PC, "--drive", "C=" + drive, "--clock", "2020-01-01T00:00:00",
               "--max-instructions", str(LIMIT), "C:\\R.COM"]
        where = "seed %d, %s: %s" % (seed, name, code.hex())
        try:
            status, _, err, peak = run_measured(cmd, TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("stalled past %d s: %s" % (TIMEOUT, where))
        err = err.decode("latin-1")
        self.assertGreaterEqual(status, 0, "ended by signal %d: %s\n%s" % (-status, where, err))
        self.assertTrue(sound_end(status, err), "status %d: %s\n%s" % (status, where, err))
        self.assertLess(peak, MEMORY_BOUND_KB, where)

    def test_random_code(self):
        for seed in SEEDS:
            rnd = random.Random(seed)
            for i in range(PROGRAMS):
                self.run_program(seed, "bytes %d" % i, random_bytes(rnd))
                self.run_program(seed, "mix %d" % i, instruction_mix(rnd))


if __name__ == "__main__":
    unittest.main()
