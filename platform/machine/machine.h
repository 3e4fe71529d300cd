// The emulated PC: unicorn in 16-bit real mode over 1 MB of memory, with
// interrupts dispatched through the guest's interrupt vector table.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <unicorn/unicorn.h>
#include "machine/guest.h"
#include "machine/guest_pages.h"

class Machine;
using Service = std::function<void(Cpu&)>;

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Guest memory. Addresses wrap at the end of the mapped area. Every write
    // the host makes goes through wr8, and like the CPU's own writes on a PC
    // it leaves the ROM area as it is; only write_rom puts keldo-pc's stubs
    // and tables there.
    uint8_t rd8(uint32_t lin) const { return ram_[lin % layout::MEMORY_SIZE]; }
    uint16_t rd16(uint32_t lin) const { return uint16_t(rd8(lin) | rd8(lin + 1) << 8); }
    uint32_t rd32(uint32_t lin) const { return rd16(lin) | uint32_t(rd16(lin + 2)) << 16; }
    void wr8(uint32_t lin, uint8_t v) {
        lin %= layout::MEMORY_SIZE;
        if (ram_[lin] == v || in_rom(lin)) return;
        if (pages_.code_at(lin)) pages_.code_written(lin);
        ram_[lin] = v;
        pages_.wrote(lin, 1, v);
    }
    static bool in_rom(uint32_t lin) { return lin >= layout::ROM_START && lin < layout::ROM_END; }
    // Whether any byte of the n at lin (not wrapping) lies in the ROM area.
    static bool touches_rom(uint32_t lin, uint32_t n) {
        return n && lin < layout::ROM_END && lin + n > layout::ROM_START;
    }
    void write_rom(uint32_t lin, const void* src, size_t n);
    void wr16(uint32_t lin, uint16_t v) { wr8(lin, uint8_t(v)); wr8(lin + 1, uint8_t(v >> 8)); }
    void wr32(uint32_t lin, uint32_t v) { wr16(lin, uint16_t(v)); wr16(lin + 2, uint16_t(v >> 16)); }
    // At seg:off the bytes of a value stay in the segment, as a program's
    // own accesses through a segment register do.
    uint8_t rd8(RealAddr a) const { return rd8(a.linear()); }
    uint16_t rd16(RealAddr a) const { return uint16_t(rd8(a) | rd8(a + 1) << 8); }
    uint32_t rd32(RealAddr a) const { return rd16(a) | uint32_t(rd16(a + 2)) << 16; }
    uint64_t rd64(RealAddr a) const { return rd32(a) | uint64_t(rd32(a + 4)) << 32; }
    void wr8(RealAddr a, uint8_t v) { wr8(a.linear(), v); }
    void wr16(RealAddr a, uint16_t v) { wr8(a, uint8_t(v)); wr8(a + 1, uint8_t(v >> 8)); }
    void wr32(RealAddr a, uint32_t v) { wr16(a, uint16_t(v)); wr16(a + 2, uint16_t(v >> 16)); }
    void wr64(RealAddr a, uint64_t v) { wr32(a, uint32_t(v)); wr32(a + 4, uint32_t(v >> 32)); }
    RealAddr rdfar(RealAddr a) const { return {rd16(a + 2), rd16(a)}; }
    void wrfar(RealAddr a, RealAddr v) { wr16(a, v.off); wr16(a + 2, v.seg); }
    void read(uint32_t lin, void* dst, size_t n) const;
    void write(uint32_t lin, const void* src, size_t n);
    // A program's buffer at seg:off: the offset wraps within the segment, as
    // a string instruction's does, never reaching the memory behind it.
    void read(RealAddr a, void* dst, uint32_t n) const;
    void write(RealAddr a, const void* src, uint32_t n);
    // n bytes from src to dst, as memmove moves them.
    void move(uint32_t dst, uint32_t src, uint32_t n);
    // NUL-terminated text at seg:off, at most max bytes (offsets wrap in the segment).
    std::string read_asciiz(RealAddr a, size_t max = 1024) const;
    void write_asciiz(RealAddr a, const std::string& s);
    // The host has just written code: the code translated from what it
    // changed is forgotten now (the host's writes are always taken into
    // account before the CPU runs again).
    void code_changed(uint32_t, uint32_t) { pages_.forget_written_code(); }

    // Interrupt vector table.
    RealAddr vector(uint8_t n) const { return rdfar({0, uint16_t(n * 4)}); }
    void set_vector(uint8_t n, RealAddr v) { wrfar({0, uint16_t(n * 4)}, v); }
    static RealAddr trap_address(uint16_t service);   // ROM trap site of a service

    // Native services, by vector number or extra trap number.
    void set_service(uint16_t n, Service s);
    const Service& service(uint16_t n) const { return services_.at(n); }

    // Guest stack, on a Cpu snapshot.
    void push16(Cpu& c, uint16_t v);
    uint16_t pop16(Cpu& c);
    // Enter the guest's handler of vector n as an INT instruction would, with
    // the return address CS:IP of c; serves it natively if it is ours.
    void enter_interrupt(Cpu& c, uint8_t n);
    // Serve vector n natively again, its caller's frame on the stack.
    void reissue(Cpu& c, uint8_t n) { serve(n, c, true); }

    // Run from CS:IP of the current registers until stopped.
    enum class Stop { Running, Exit, Halted, Fault, OutOfKeys, InstructionLimit, Bootstrap };
    Stop run();
    void stop(Stop why, int status);     // from a service: end the run
    int exit_status() const { return exit_status_; }
    std::string stop_message() const { return stop_message_; }
    void fault(const std::string& why);  // a guest fault: register dump follows
    bool stopped() const { return stop_ != Stop::Running; }
    // A diagnostic on stderr, after the console output written so far.
    static void diag(const char* format, ...) __attribute__((format(printf, 1, 2)));

    Cpu read_cpu();
    void write_cpu(const Cpu& c);
    void write_cpu(const Cpu& c, const Cpu& was);   // the registers that differ from was
    uint64_t instructions() const { return instructions_; }
    const uint64_t& instructions_ref() const { return instructions_; }
    void set_instruction_limit(uint64_t n) {
        instruction_limit_ = n;
        plan_next_count();
    }
    // Called every 65536 instructions (clock upkeep).
    void set_tick_hook(std::function<void()> f) {
        tick_hook_ = std::move(f);
        plan_next_count();
    }
    // A hardware interrupt: vector n is entered before the next instruction
    // that runs with interrupts enabled (one request is remembered).
    void request_interrupt(uint8_t n) {
        irq_pending_ = true;
        irq_vector_ = n;
        plain_until_ = 0;
    }
    // Print the registers on stderr when execution first reaches addr.
    void trace_jump(RealAddr addr) {
        trace_jumps_.push_back(addr.linear());
        plain_until_ = 0;
    }
    // Name of the function at a guest address, for fault reports.
    void set_symbolizer(std::function<std::string(const Cpu&)> f) { symbolizer_ = std::move(f); }
    std::string register_dump(const Cpu& c) const;

private:
    static void on_interrupt(uc_engine*, uint32_t intno, void* self);
    static void on_code(uc_engine*, uint64_t addr, uint32_t size, void* self);
    static void on_new_block(uc_engine*, uc_tb* tb, uc_tb* previous, void* self);
    static bool on_write(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t value, void* self);
    template <typename F> uc_err run_cpu(F call);
    void open_engine();
    void renew_engine();
    void note_translation(uint32_t lin, uint32_t size);
    void note_attention(uint32_t lin, uint32_t size);
    void instruction(uint32_t lin, uint32_t size);
    bool count_reached();
    void plan_next_count();
    void plan_short_path();
    bool may_run_at(uint32_t lin, uint32_t size);
    bool lock_refused(uint32_t lin) const;
    const char* unsupported_write(uint32_t op_at);
    bool halted_before(uint32_t lin) const;
    void interrupt(uint32_t intno);
    void serve(uint16_t n, Cpu& c, bool pop_frame);
    void call_service(uint16_t n, Cpu& c);
    void check(uc_err e, const char* what) const;
    void check_trace(uint32_t linear);
    void fault_at(const std::string& why, uint32_t linear);
    bool interrupt_due(uint32_t linear);
    bool interrupt_shadow() const;
    void deliver_interrupt(Cpu& c);
    void report_fault(const std::string& why, const Cpu& c);

    uc_engine* uc_ = nullptr;
    std::vector<uint8_t> ram_;
    GuestPages pages_;
    // A store changed code, or the engine is to be renewed (renewal_due_):
    // the run stops before the next instruction (at code_stop_at_) to go on
    // with the code translated afresh.
    bool code_stop_ = false, code_stopped_ = false, renewal_due_ = false;
    uint32_t code_stop_at_ = 0;
    // The translations since resident memory was looked at last, and what
    // it was when the engine was opened.
    unsigned translations_unchecked_ = 0;
    uint64_t resident_at_open_ = 0;
    // The start of the page the code hook saw last, when the CPU may run
    // code from everywhere in it; the count at which count_reached() is due;
    // the count up to which the code hook may take its short path (0 while
    // something else needs looking at); whether unicorn has reported a
    // translation yet.
    uint32_t known_page_ = 0x80000000u;   // none
    std::vector<uint8_t> attention_pages_;   // by page: see note_attention
    uint64_t next_count_due_ = ~uint64_t(0), plain_until_ = 0;
    bool translations_reported_ = false;
    bool cpu_failed_ = false;   // unicorn failed with a signal (see run_cpu)
    std::vector<Service> services_;
    uint64_t instructions_ = 0, instruction_limit_ = 0;
    unsigned zero_run_ = 0;             // 00 00 instructions in a row
    uint32_t zero_run_start_ = 0;
    uint32_t last_instruction_ = 0;     // linear address the code hook saw last
    bool irq_pending_ = false;
    uint8_t irq_vector_ = 0;
    bool irq_stop_ = false;             // the run stopped to enter the interrupt
    uint32_t irq_at_ = 0;               // before the instruction at this address
    std::function<void()> tick_hook_;
    std::function<std::string(const Cpu&)> symbolizer_;
    std::vector<uint32_t> trace_jumps_;
    Stop stop_ = Stop::Running;
    int exit_status_ = 0;
    std::string stop_message_;
    uc_hook intr_hook_ = 0, code_hook_ = 0, translation_hook_ = 0, write_hook_ = 0;
};
