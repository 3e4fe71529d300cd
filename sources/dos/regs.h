// Register block for calling BIOS and DOS interrupts from 16-bit C++.
#pragma once
#include <stdint.h>
#include <stddef.h>

// Laid out as the interrupt stub pushes and pops it: the eight general
// registers in pushal order, then GS, FS, ES, DS, then EFLAGS.
struct Regs {
    union {
        struct { uint32_t edi, esi, ebp, _esp, ebx, edx, ecx, eax; };
        struct {
            uint16_t di, _hdi, si, _hsi, bp, _hbp, _sp, _hsp;
            uint16_t bx, _hbx, dx, _hdx, cx, _hcx, ax, _hax;
        };
        struct {
            uint8_t _di[16];
            uint8_t bl, bh, _hb[2], dl, dh, _hd[2], cl, ch, _hc[2], al, ah, _ha[2];
        };
    };
    uint16_t gs, fs, es, ds;
    uint32_t eflags;
};
static_assert(offsetof(Regs, edi) == 0, "regs layout");
static_assert(offsetof(Regs, ebx) == 16, "regs layout");
static_assert(offsetof(Regs, eax) == 28, "regs layout");
static_assert(offsetof(Regs, bl) == 16 && offsetof(Regs, bh) == 17, "regs layout");
static_assert(offsetof(Regs, al) == 28 && offsetof(Regs, ah) == 29, "regs layout");
static_assert(offsetof(Regs, gs) == 32 && offsetof(Regs, ds) == 38, "regs layout");
static_assert(offsetof(Regs, eflags) == 40 && sizeof(Regs) == 44, "regs layout");

// The offset of an object or routine in the program's one segment: what a
// register or a far pointer's offset word takes for it.
inline uint16_t offset_of(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }
inline uint16_t offset_of(void (*code)()) { return uint16_t(reinterpret_cast<uintptr_t>(code)); }

constexpr uint32_t FLAG_CARRY = 0x0001;
constexpr uint32_t FLAG_ZERO = 0x0040;

// Runs INT int_no with the registers of *in and stores the registers and
// flags it returns in *out (out may be null). DS and ES are loaded from
// *in; on return DS, ES and SS are equal again and the direction flag is
// clear. Calling convention: regparm(3), far return (calll/retl).
extern "C" void intcall(uint8_t int_no, const Regs* in, Regs* out);

// Clears the block, sets DS and ES to the current data segment and presets
// the carry flag, so that a service that does nothing reads as a failure.
void initregs(Regs& r);

inline bool carry(const Regs& r) { return r.eflags & FLAG_CARRY; }
