// Which instructions may carry LOCK.
#include "machine/lock_prefix.h"

namespace {

// One-byte opcodes that take LOCK with a memory destination: ADD, OR, ADC,
// SBB, AND, SUB, XOR r/m,r (byte and word) and XCHG r/m,r.
bool lockable_plain(uint8_t op) {
    switch (op) {
    case 0x00: case 0x01: case 0x08: case 0x09: case 0x10: case 0x11: case 0x18: case 0x19:
    case 0x20: case 0x21: case 0x28: case 0x29: case 0x30: case 0x31: case 0x86: case 0x87:
        return true;
    default:
        return false;
    }
}

// The groups whose ModRM reg field picks the operation: 80-83 (ADD to XOR
// with an immediate; /7 is CMP), F6/F7 (/2 NOT, /3 NEG), FE/FF (/0 INC,
// /1 DEC).
bool lockable_group(uint8_t op, unsigned reg) {
    switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83: return reg != 7;
    case 0xF6: case 0xF7: return reg == 2 || reg == 3;
    case 0xFE: case 0xFF: return reg <= 1;
    default: return false;
    }
}

// Two-byte opcodes (after 0F): BTS, BTR, BTC r/m,r; BT group with an
// immediate (/5 BTS, /6 BTR, /7 BTC); CMPXCHG; XADD; CMPXCHG8B (C7 /1).
bool lockable_0f(uint8_t op, unsigned reg) {
    switch (op) {
    case 0xAB: case 0xB3: case 0xBB: case 0xB0: case 0xB1: case 0xC0: case 0xC1: return true;
    case 0xBA: return reg >= 5;
    case 0xC7: return reg == 1;
    default: return false;
    }
}

}  // namespace

LockUse lock_use(const uint8_t* code, size_t n) {
    size_t i = 0;
    bool lock = false;
    while (i < n && i < 15 && is_prefix(code[i])) lock |= code[i++] == 0xF0;
    if (!lock || i >= 15) return LockUse::none;
    // The opcode and the ModRM byte; missing bytes read as 0.
    auto at = [&](size_t k) { return k < n ? code[k] : uint8_t(0); };
    bool two = at(i) == 0x0F;
    uint8_t op = two ? at(i + 1) : at(i);
    uint8_t modrm = two ? at(i + 2) : at(i + 1);
    bool memory = modrm < 0xC0;
    unsigned reg = modrm >> 3 & 7;
    if (two) {
        bool bit_test = op == 0xA3 || op == 0xAB || op == 0xB3 || op == 0xBB || (op == 0xBA && reg >= 4);
        if (bit_test && !memory) return LockUse::untranslatable;
        return memory && lockable_0f(op, reg) ? LockUse::allowed : LockUse::refused;
    }
    bool compare = op == 0x38 || op == 0x39 || (op >= 0x80 && op <= 0x83 && reg == 7);
    bool far_by_register = op == 0xFF && (reg == 3 || reg == 5) && !memory;
    if ((compare && memory) || op == 0xA6 || op == 0xA7 || far_by_register) return LockUse::untranslatable;
    return memory && (lockable_plain(op) || lockable_group(op, reg)) ? LockUse::allowed : LockUse::refused;
}
