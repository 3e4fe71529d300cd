// The LOCK prefix by the rule of the 386 and later: allowed only before an
// instruction that reads, changes and writes back a memory operand.
#pragma once
#include <cstddef>
#include <cstdint>

enum class LockUse {
    none,       // no LOCK among the prefixes (or not an instruction start)
    allowed,    // a read-modify-write instruction with a memory destination
    refused,    // the processor raises invalid opcode
    // refused, and the CPU library (unicorn 2.0.1) cannot translate it: it
    // leaves out the load of the memory operand, which the LOCK's atomic
    // operation would make, or makes that operation on an address it never
    // worked out, and then aborts the whole process ("tcg fatal error") or
    // runs on with a value left over, as the code around it has it. These
    // are CMP with a memory destination (38h, 39h, 80h to 83h /7), CMPS,
    // and BT, BTS, BTR, BTC with a register destination (0Fh A3h, ABh,
    // B3h, BBh; BAh /4 to /7), as its x86 translator shows. So are a far
    // CALL or JMP through a register (FFh /3 and /5, invalid with or
    // without LOCK), which it takes from an address it never worked out.
    untranslatable,
};

// How the instruction starting at code uses LOCK; n bytes are available
// there (a prefix run of 15 bytes or more is no instruction the CPU runs).
LockUse lock_use(const uint8_t* code, size_t n);

// Whether b is an instruction prefix of 16-bit and 32-bit code.
constexpr bool is_prefix(uint8_t b) {
    switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
        return true;
    default:
        return false;
    }
}
