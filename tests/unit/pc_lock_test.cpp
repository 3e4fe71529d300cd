// LOCK before every opcode on keldo-pc's machine: the instructions the 386
// and later take it before (a memory destination read, changed and written
// back) run, and every other stops the run with invalid opcode before it
// runs, whatever prefixes come before the LOCK. unicorn itself aborts the
// process on some of them, so a form missing from keldo-pc's rules shows
// here as a crash.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "machine/machine.h"

namespace {

// The processor's rule, written out from its manual.
bool takes_lock(bool two_byte, uint8_t op, unsigned reg) {
    if (two_byte) {
        switch (op) {
        case 0xAB: case 0xB3: case 0xBB: case 0xB0: case 0xB1: case 0xC0: case 0xC1: return true;   // BTS BTR BTC CMPXCHG XADD
        case 0xBA: return reg >= 5;     // BTS, BTR, BTC with an immediate
        case 0xC7: return reg == 1;     // CMPXCHG8B
        default: return false;
        }
    }
    if (op < 0x38 && (op & 7) <= 1) return true;   // ADD OR ADC SBB AND SUB XOR r/m,r
    switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83: return reg != 7;   // but CMP
    case 0x86: case 0x87: return true;                             // XCHG
    case 0xF6: case 0xF7: return reg == 2 || reg == 3;             // NOT, NEG
    case 0xFE: case 0xFF: return reg <= 1;                         // INC, DEC
    default: return false;
    }
}

bool grouped(bool two_byte, uint8_t op) {
    return two_byte ? op == 0xBA || op == 0xC7 : (op >= 0x80 && op <= 0x83) || op >= 0xF6;
}

bool is_prefix_byte(uint8_t b) {
    for (uint8_t p : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3})
        if (b == p) return true;
    return false;
}

// The code at 1000:0000 from a fresh machine, with interrupts off and BX
// pointing at data; what it stopped with.
std::string run(const std::vector<uint8_t>& code) {
    Machine m;
    m.write(0x10000, code.data(), code.size());
    Cpu c;
    c.cs = 0x1000;
    c.ds = c.es = c.ss = 0x2000;
    c.sp = 0xFFF0;
    c.ebx = 0x100;
    c.flags = 0x0002;
    m.write_cpu(c);
    m.set_instruction_limit(1000);
    m.run();
    return m.stop_message();
}

TEST(Lock, TakenOnlyBeforeReadModifyWriteOfMemory) {
    int refused = 0, taken = 0;
    for (bool two_byte : {false, true}) {
        for (unsigned op = 0; op < 256; ++op) {
            if (!two_byte && (op == 0x0F || is_prefix_byte(uint8_t(op)))) continue;
            for (unsigned reg = 0; reg < 8; ++reg) {
                if (reg && !grouped(two_byte, uint8_t(op))) break;
                for (bool memory : {true, false}) {
                    for (const std::vector<uint8_t>& before :
                         std::vector<std::vector<uint8_t>>{{0xF0}, {0x66, 0x2E, 0xF0}, {0xF0, 0x67}}) {
                        std::vector<uint8_t> code = before;
                        if (two_byte) code.push_back(0x0F);
                        code.push_back(uint8_t(op));
                        code.push_back(uint8_t((memory ? 0x07 : 0xC0) | reg << 3));   // [BX], or a register
                        for (int i = 0; i < 8; ++i) code.push_back(0x90);             // immediates, NOPs
                        code.push_back(0xF4);                                          // HLT
                        std::string why = run(code);
                        bool invalid = why.rfind("keldo-pc: guest fault: invalid opcode\n", 0) == 0;
                        bool allowed = memory && takes_lock(two_byte, uint8_t(op), reg);
                        EXPECT_EQ(invalid, !allowed) << (two_byte ? "0F " : "") << std::hex << op << " /" << reg
                                                     << (memory ? " memory" : " register") << " after "
                                                     << before.size() << " prefixes: " << why;
                        ++(invalid ? refused : taken);
                    }
                }
            }
        }
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}

// A far CALL or JMP through a register is invalid on the CPU; unicorn aborts
// on some: keldo-pc reports that as a guest fault and goes on living.
TEST(CpuLibraryFault, IsAGuestFault) {
    for (uint8_t modrm : {0xD8, 0xDF, 0xE8, 0xEF}) {
        std::string why = run({0xFF, modrm, 0x90, 0x90, 0x90, 0x90, 0xF4});
        EXPECT_EQ(why.rfind("keldo-pc: guest fault: the CPU library failed (SIGABRT)\n", 0), 0u) << why;
    }
}

}  // namespace
