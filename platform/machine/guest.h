// Guest-side basics: real-mode addresses, the register snapshot a service
// works on, and the fixed places keldo-pc uses in the 1 MB address space.
#pragma once
#include <cstdint>
#include <string>

struct RealAddr {
    uint16_t seg = 0, off = 0;
    uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    // k bytes further on in the same segment: the offset wraps at 64 KB.
    RealAddr operator+(uint32_t k) const { return {seg, uint16_t(off + k)}; }
    bool operator==(const RealAddr& o) const { return seg == o.seg && off == o.off; }
    bool operator!=(const RealAddr& o) const { return !(*this == o); }
};

constexpr uint32_t FL_CF = 0x0001, FL_ZF = 0x0040, FL_TF = 0x0100, FL_IF = 0x0200;

// The registers a service sees and changes. `flags` is the caller's flags
// word: the one that goes back to the caller when the service returns.
struct Cpu {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
    uint16_t sp = 0, cs = 0, ip = 0, ds = 0, es = 0, ss = 0, fs = 0, gs = 0;
    uint32_t flags = 0;
    // Set by a service that has put its own CS:IP and SS:SP in place (a
    // program started or ended, an interrupt entered): no return to the caller.
    bool transferred = false;

    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
    uint16_t si() const { return uint16_t(esi); }
    uint16_t di() const { return uint16_t(edi); }
    uint16_t bp() const { return uint16_t(ebp); }
    uint8_t al() const { return uint8_t(eax); }
    uint8_t ah() const { return uint8_t(eax >> 8); }
    uint8_t bl() const { return uint8_t(ebx); }
    uint8_t bh() const { return uint8_t(ebx >> 8); }
    uint8_t cl() const { return uint8_t(ecx); }
    uint8_t ch() const { return uint8_t(ecx >> 8); }
    uint8_t dl() const { return uint8_t(edx); }
    uint8_t dh() const { return uint8_t(edx >> 8); }

    static void set16(uint32_t& r, uint16_t v) { r = (r & 0xFFFF0000u) | v; }
    static void setlo(uint32_t& r, uint8_t v) { r = (r & 0xFFFFFF00u) | v; }
    static void sethi(uint32_t& r, uint8_t v) { r = (r & 0xFFFF00FFu) | (uint32_t(v) << 8); }
    void set_ax(uint16_t v) { set16(eax, v); }
    void set_bx(uint16_t v) { set16(ebx, v); }
    void set_cx(uint16_t v) { set16(ecx, v); }
    void set_dx(uint16_t v) { set16(edx, v); }
    void set_si(uint16_t v) { set16(esi, v); }
    void set_di(uint16_t v) { set16(edi, v); }
    void set_bp(uint16_t v) { set16(ebp, v); }
    void set_al(uint8_t v) { setlo(eax, v); }
    void set_ah(uint8_t v) { sethi(eax, v); }
    void set_bl(uint8_t v) { setlo(ebx, v); }
    void set_bh(uint8_t v) { sethi(ebx, v); }
    void set_cl(uint8_t v) { setlo(ecx, v); }
    void set_ch(uint8_t v) { sethi(ecx, v); }
    void set_dl(uint8_t v) { setlo(edx, v); }
    void set_dh(uint8_t v) { sethi(edx, v); }

    void set_carry(bool on) { flags = on ? (flags | FL_CF) : (flags & ~FL_CF); }
    void set_zero(bool on) { flags = on ? (flags | FL_ZF) : (flags & ~FL_ZF); }
    // DOS convention: success clears CF; failure sets CF and AX = code.
    void ok() { set_carry(false); }
    void fail(uint16_t code) { set_carry(true); set_ax(code); }
};

// Memory map.
namespace layout {
constexpr uint32_t MEMORY_SIZE = 0x110000;   // 1 MB and the area above it
constexpr uint16_t BDA_SEG = 0x0040;
constexpr uint16_t DOS_SEG = 0x0080;          // DOS data: list of lists, tables
constexpr uint16_t FIRST_MCB = 0x0400;        // start of the memory arena, above the DOS data
constexpr uint16_t MEMORY_TOP = 0xA000;       // 640 KB
constexpr uint16_t VIDEO_SEG = 0xB800;
constexpr uint16_t ROM_SEG = 0xF000;
// Linear bounds: conventional memory ends at MEMORY_TOP, the ROM area runs
// from ROM_SEG to the end of the first megabyte.
constexpr uint32_t CONVENTIONAL_END = uint32_t(MEMORY_TOP) << 4;
constexpr uint32_t ROM_START = uint32_t(ROM_SEG) << 4, ROM_END = 0x100000;
// In the ROM segment: one service trap per interrupt vector, at 4 bytes each
// (INT TRAP_VECTOR, the vector number, IRET), then further trap sites.
constexpr uint8_t TRAP_VECTOR = 0xFE;
constexpr uint16_t TRAP_SIZE = 4;
constexpr uint16_t ROM_EXTRA_TRAPS = 0x0400;  // services without a vector
constexpr uint16_t ROM_DATA = 0x0800;         // tables kept in ROM
}

// Service numbers of the trap sites beyond the 256 vectors.
enum ExtraTrap : uint16_t {
    TRAP_CTRLC_RETURN = 0x100,   // where a program's INT 23h handler returns
    TRAP_DRIVER_STRATEGY,        // block device driver entries
    TRAP_DRIVER_INTERRUPT,
    TRAP_CASE_MAP,               // the country information's case map routine
    TRAP_CPM_ENTRY,              // the CP/M-style call at PSP:05h (reached as E052:FEF0)
    TRAP_CRITICAL_RETURN,        // where a program's INT 24h handler returns
    TRAP_COUNT
};
