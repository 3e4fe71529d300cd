// Pins the unicorn behaviour that keldo-pc's machine relies on in 16-bit
// real mode: hook addresses are linear (CS*16+IP), a run started at
// CS*16+IP resumes where the last one stopped, and registers written in
// the interrupt hook take effect.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#define OK(expr)                                                   \
    do {                                                           \
        uc_err e_ = (expr);                                        \
        ASSERT_EQ(e_, UC_ERR_OK) << #expr << ": " << uc_strerror(e_); \
    } while (0)

constexpr uint64_t NEVER = 0x7FFFFFFF;

struct Unicorn : ::testing::Test {
    uc_engine* uc = nullptr;
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x110000, 0);
    std::vector<uint32_t> addresses;   // every instruction's hook address
    uc_hook code_hook = 0, intr_hook = 0;

    void SetUp() override {
        OK(uc_open(UC_ARCH_X86, UC_MODE_16, &uc));
        OK(uc_mem_map_ptr(uc, 0, ram.size(), UC_PROT_ALL, ram.data()));
        OK(uc_hook_add(uc, &code_hook, UC_HOOK_CODE, (void*)&Unicorn::on_code, this, 1, 0));
    }
    void TearDown() override {
        if (uc) uc_close(uc);
    }
    static void on_code(uc_engine*, uint64_t addr, uint32_t, void* self) {
        static_cast<Unicorn*>(self)->addresses.push_back(uint32_t(addr));
    }
    void put(uint16_t seg, uint16_t off, std::initializer_list<uint8_t> bytes) {
        std::memcpy(&ram[(uint32_t(seg) << 4) + off], bytes.begin(), bytes.size());
    }
    uint16_t reg(int id) {
        uint64_t v = 0;
        EXPECT_EQ(uc_reg_read(uc, id, &v), UC_ERR_OK);
        return uint16_t(v);
    }
    void set(int id, uint64_t v) { EXPECT_EQ(uc_reg_write(uc, id, &v), UC_ERR_OK); }
    // Starts at CS:IP as machine.cpp does: begin is the linear address.
    uc_err run_from_cs_ip(size_t count = 0) {
        uint64_t begin = (uint64_t(reg(UC_X86_REG_CS)) << 4) + reg(UC_X86_REG_IP);
        return uc_emu_start(uc, begin, NEVER, 0, count);
    }
};

TEST_F(Unicorn, HookAddressIsLinearAfterCsIsWritten) {
    put(0x1234, 0x0010, {0x90, 0x90, 0xF4});   // nop; nop; hlt
    set(UC_X86_REG_CS, 0x1234);
    set(UC_X86_REG_IP, 0x0010);
    OK(run_from_cs_ip());
    ASSERT_GE(addresses.size(), 3u);
    EXPECT_EQ(addresses[0], 0x12350u);
    EXPECT_EQ(addresses[1], 0x12351u);
    EXPECT_EQ(addresses[2], 0x12352u);
    EXPECT_EQ(reg(UC_X86_REG_CS), 0x1234);
    EXPECT_EQ(reg(UC_X86_REG_IP), 0x0013);   // past the HLT
}

TEST_F(Unicorn, FarJumpGivesTheNewLinearAddress) {
    put(0x2000, 0x0000, {0xEA, 0x05, 0x00, 0x00, 0x30});   // jmp 3000:0005
    put(0x3000, 0x0005, {0xF4});
    set(UC_X86_REG_CS, 0x2000);
    set(UC_X86_REG_IP, 0);
    OK(run_from_cs_ip());
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[1], 0x30005u);
    EXPECT_EQ(reg(UC_X86_REG_CS), 0x3000);
}

TEST_F(Unicorn, RestartAfterHaltResumesAtCsIp) {
    // inc ax; hlt; inc ax; inc ax; hlt
    put(0x0500, 0x0000, {0x40, 0xF4, 0x40, 0x40, 0xF4});
    set(UC_X86_REG_CS, 0x0500);
    set(UC_X86_REG_IP, 0);
    set(UC_X86_REG_AX, 0);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_IP), 2);
    EXPECT_EQ(reg(UC_X86_REG_AX), 1);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_AX), 3);
    EXPECT_EQ(reg(UC_X86_REG_IP), 5);
    ASSERT_EQ(addresses.size(), 5u);
    EXPECT_EQ(addresses[2], 0x5002u);   // the second run started after the HLT
}

// Quirk: a run stopped from a code hook leaves the linear address of the
// instruction the hook was called for in IP, not its offset. keldo-pc
// takes IP from the hook's address when it stops there (faults, limits).
struct StopInHook : Unicorn {
    static void stop_at_third(uc_engine* uc, uint64_t addr, uint32_t, void*) {
        if (addr == 0x5002) uc_emu_stop(uc);
    }
};

TEST_F(StopInHook, LeavesLinearAddressInIp) {
    uc_hook h;
    OK(uc_hook_add(uc, &h, UC_HOOK_CODE, (void*)&StopInHook::stop_at_third, this, 1, 0));
    put(0x0500, 0x0000, {0x40, 0x40, 0x40, 0x40, 0xF4});
    set(UC_X86_REG_CS, 0x0500);
    set(UC_X86_REG_IP, 0);
    set(UC_X86_REG_AX, 0);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_AX), 2);   // the third instruction did not run
    EXPECT_EQ(reg(UC_X86_REG_IP), 0x5002);
    EXPECT_EQ(reg(UC_X86_REG_CS), 0x0500);
}

// A run stopped from a code hook in the middle of a block and started again
// at CS:IP (IP put right from the hook's address) keeps the flags the
// instructions before the stop computed: keldo-pc stops this way to deliver
// the timer interrupt.
struct StopOnce : Unicorn {
    uint32_t at = 0;
    static void hook(uc_engine* uc, uint64_t addr, uint32_t, void* self) {
        auto* t = static_cast<StopOnce*>(self);
        if (addr == t->at) {
            t->at = 0;
            uc_emu_stop(uc);
        }
    }
};

TEST_F(StopOnce, FlagsSurviveAStopAndRestart) {
    uc_hook h;
    OK(uc_hook_add(uc, &h, UC_HOOK_CODE, (void*)&StopOnce::hook, this, 1, 0));
    // add al, 0FFh (AL=1: carry and zero); jnc +3; lea bx, [bx+1]; jnz +3;
    // lea bx, [bx+1]; hlt (LEA leaves the flags alone)
    put(0x0500, 0x0000, {0x04, 0xFF, 0x73, 0x03, 0x8D, 0x5F, 0x01, 0x75, 0x03, 0x8D, 0x5F, 0x01, 0xF4});
    for (uint32_t stop_at : {0x5002u, 0x5004u, 0x5007u}) {
        set(UC_X86_REG_CS, 0x0500);
        set(UC_X86_REG_IP, 0);
        set(UC_X86_REG_AX, 1);
        set(UC_X86_REG_BX, 0);
        at = stop_at;
        OK(run_from_cs_ip());
        uint64_t flags = 0;
        OK(uc_reg_read(uc, UC_X86_REG_EFLAGS, &flags));
        EXPECT_EQ(flags & 0x41, 0x41u) << stop_at;   // CF and ZF, read after the stop
        set(UC_X86_REG_IP, stop_at - 0x5000);
        OK(run_from_cs_ip());
        EXPECT_EQ(reg(UC_X86_REG_BX), 2) << stop_at;   // both branches fell through
        EXPECT_EQ(reg(UC_X86_REG_IP), 13) << stop_at;
    }
}

// Quirk: a run limited by an instruction count leaves the linear address in
// IP, not the offset; keldo-pc therefore never runs with a count.
TEST_F(Unicorn, CountedRunLeavesLinearAddressInIp) {
    put(0x0500, 0x0000, {0x40, 0x40, 0xF4});
    set(UC_X86_REG_CS, 0x0500);
    set(UC_X86_REG_IP, 0);
    OK(run_from_cs_ip(1));
    EXPECT_EQ(reg(UC_X86_REG_IP), 0x5001);
}

// The interrupt hook sees IP past the INT instruction; what it writes into
// the registers (a new CS:IP, a result register) is where execution goes on.
struct InterruptHook : Unicorn {
    std::vector<uint32_t> numbers;
    uint16_t ip_seen = 0, cs_seen = 0;
    static void on_intr(uc_engine* uc, uint32_t intno, void* self) {
        auto* t = static_cast<InterruptHook*>(self);
        t->numbers.push_back(intno);
        t->ip_seen = t->reg(UC_X86_REG_IP);
        t->cs_seen = t->reg(UC_X86_REG_CS);
        t->set(UC_X86_REG_BX, 0x5555);
        t->set(UC_X86_REG_CS, 0x0700);
        t->set(UC_X86_REG_IP, 0x0020);
    }
};

TEST_F(InterruptHook, RegistersWrittenInTheHookTakeEffect) {
    OK(uc_hook_add(uc, &intr_hook, UC_HOOK_INTR, (void*)&InterruptHook::on_intr, this, 1, 0));
    put(0x0600, 0x0000, {0xCD, 0x42, 0xF4});   // int 42h; hlt (never reached)
    put(0x0700, 0x0020, {0x43, 0xF4});         // inc bx; hlt
    set(UC_X86_REG_CS, 0x0600);
    set(UC_X86_REG_IP, 0);
    OK(run_from_cs_ip());
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0], 0x42u);
    EXPECT_EQ(cs_seen, 0x0600);
    EXPECT_EQ(ip_seen, 0x0002);
    EXPECT_EQ(reg(UC_X86_REG_BX), 0x5556);
    EXPECT_EQ(reg(UC_X86_REG_CS), 0x0700);
    EXPECT_EQ(addresses.back(), 0x7021u);
}

// unicorn does not go through the interrupt vector table itself: the IVT
// entry of INT 42h is never used when a hook is installed.
TEST_F(InterruptHook, InterruptDoesNotPushAFrame) {
    OK(uc_hook_add(uc, &intr_hook, UC_HOOK_INTR, (void*)&InterruptHook::on_intr, this, 1, 0));
    put(0x0600, 0x0000, {0xCD, 0x42});
    put(0x0700, 0x0020, {0xF4});
    set(UC_X86_REG_SS, 0x0800);
    set(UC_X86_REG_SP, 0x0100);
    set(UC_X86_REG_CS, 0x0600);
    set(UC_X86_REG_IP, 0);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_SP), 0x0100);
}

// An undefined opcode ends the run with an error instead of entering a hook.
TEST_F(Unicorn, InvalidOpcodeStopsTheRun) {
    put(0x0500, 0x0000, {0x0F, 0xFF});
    set(UC_X86_REG_CS, 0x0500);
    set(UC_X86_REG_IP, 0);
    EXPECT_EQ(run_from_cs_ip(), UC_ERR_INSN_INVALID);
}

// A store into a page marked read-only goes to the write-protection hook
// alone (nothing is stored behind it); when the hook takes it, the run goes
// on. keldo-pc stores the data pages' bytes this way, cheaper than
// unicorn's own store path into writable memory.
struct ReadOnlyPage : ::testing::Test {
    uc_engine* uc = nullptr;
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
    std::vector<std::pair<uint32_t, int>> stores;
    void SetUp() override {
        OK(uc_open(UC_ARCH_X86, UC_MODE_16, &uc));
        OK(uc_mem_map_ptr(uc, 0, ram.size(), UC_PROT_ALL, ram.data()));
        OK(uc_mem_protect(uc, 0x2000, 0x1000, UC_PROT_READ | UC_PROT_EXEC));
        uc_hook h;
        OK(uc_hook_add(uc, &h, UC_HOOK_MEM_WRITE_PROT, (void*)&ReadOnlyPage::on_write, this, 1, 0));
    }
    void TearDown() override {
        if (uc) uc_close(uc);
    }
    static bool on_write(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t value, void* self) {
        static_cast<ReadOnlyPage*>(self)->stores.push_back({uint32_t(addr), size});
        return uint32_t(addr) != 0x2FFF || size != 1;   // refuses one byte
    }
};

TEST_F(ReadOnlyPage, StoresGoToTheHookOnly) {
    // mov word [2000h], 1234h; mov word [2FFFh], 5678h (across into the next page); hlt
    const uint8_t code[] = {0xC7, 0x06, 0x00, 0x20, 0x34, 0x12, 0xC7, 0x06, 0xFF, 0x2F, 0x78, 0x56, 0xF4};
    std::memcpy(&ram[0x1000], code, sizeof code);
    uint64_t zero = 0, ip = 0x1000;
    OK(uc_reg_write(uc, UC_X86_REG_CS, &zero));
    OK(uc_reg_write(uc, UC_X86_REG_DS, &zero));
    OK(uc_reg_write(uc, UC_X86_REG_IP, &ip));
    EXPECT_EQ(uc_emu_start(uc, 0x1000, 0x7FFFFFFF, 0, 0), UC_ERR_WRITE_PROT);
    EXPECT_EQ(ram[0x2000], 0);   // not stored behind the hook
    EXPECT_EQ(ram[0x3000], 0x56);   // the byte in the writable page is stored
    // The whole word first, then its bytes one by one: the refused one ends the run.
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(stores[0], std::make_pair(0x2000u, 2));
    EXPECT_EQ(stores[1], std::make_pair(0x2FFFu, 2));
    EXPECT_EQ(stores[2], std::make_pair(0x2FFFu, 1));
}

// A run stopped from a block hook has run nothing of the block, and started
// again at its address it runs the block whole.
struct StopInBlockHook : Unicorn {
    int stops = 0;
    static void on_block(uc_engine* uc, uint64_t addr, uint32_t, void* self) {
        auto* t = static_cast<StopInBlockHook*>(self);
        if (addr == 0x5000 && t->stops++ == 0) uc_emu_stop(uc);
    }
};

TEST_F(StopInBlockHook, NothingOfTheBlockRuns) {
    uc_hook h;
    OK(uc_hook_add(uc, &h, UC_HOOK_BLOCK, (void*)&StopInBlockHook::on_block, this, 1, 0));
    put(0x0500, 0x0000, {0x40, 0x40, 0xF4});
    set(UC_X86_REG_CS, 0x0500);
    set(UC_X86_REG_IP, 0);
    set(UC_X86_REG_AX, 0);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_AX), 0);
    EXPECT_TRUE(addresses.empty());
    set(UC_X86_REG_IP, 0);
    OK(run_from_cs_ip());
    EXPECT_EQ(reg(UC_X86_REG_AX), 2);
    EXPECT_EQ(addresses.size(), 3u);
}

}  // namespace
