// The emulated CPU and its interrupt dispatch.
#include "machine/machine.h"
#include <algorithm>
#include "machine/lock_prefix.h"
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace {

// unicorn only answers an address it can never reach with "stop here".
constexpr uint64_t NEVER = 0x7FFFFFFF;
// This many instructions in a row that are 00 00 (ADD [BX+SI],AL) mean the
// CPU is running through empty memory.
constexpr unsigned RUNAWAY_ZEROS = 32;

// unicorn keeps the host code of its translations in one buffer of 1 GB,
// and code translated again after a store changed it takes new room there:
// the room of forgotten code comes back only when the buffer is full, and
// the flush unicorn (2.0.1) makes then, in the middle of a run, crashes it
// (its flush also clears the whole buffer, which would make all of it
// resident). A loop that changes its own code fills it: 441 MB resident
// after a million instructions of a three-instruction loop, then SIGSEGV.
// keldo-pc therefore drops the cache with the engine that holds it, between
// runs, once its resident memory has grown by ENGINE_GROWTH since the engine
// was opened, and goes on in a new engine with the same CPU state (opening
// one takes about 0.15 ms). The growth is looked at every CHECK_EVERY
// translations: a translation takes at most about 180 KB of the buffer (64 KB
// of code before unicorn halves the block, then the slow paths of its memory
// accesses and what finds an instruction's address again), so resident memory
// stays below what it was at start, plus ENGINE_GROWTH, plus 12 MB.
constexpr uint64_t ENGINE_GROWTH = uint64_t(64) << 20;
constexpr unsigned CHECK_EVERY = 64;

// Where a fatal signal raised while unicorn runs (an abort of its own, or
// a fault in its translated code) takes the run, unless a service of
// keldo-pc's is running then.
sigjmp_buf* cpu_escape = nullptr;
volatile sig_atomic_t cpu_signal = 0, in_service = 0;

void on_fatal_signal(int sig) {
    if (cpu_escape && !in_service) {
        cpu_signal = sig;
        siglongjmp(*cpu_escape, 1);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void catch_fatal_signals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction sa = {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &sa, nullptr);
}

const char* signal_name(int sig) {
    switch (sig) {
    case SIGABRT: return "SIGABRT";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "a signal";
    }
}

// A service runs: a fatal signal then is keldo-pc's own fault, not the CPU
// library's.
struct InService {
    InService() { ++in_service; }
    ~InService() { --in_service; }
};

// The process's resident memory in bytes (0 when it cannot be told).
uint64_t resident_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

const int kRegIds[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                       UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_SP,
                       UC_X86_REG_CS,  UC_X86_REG_IP,  UC_X86_REG_DS,  UC_X86_REG_ES,
                       UC_X86_REG_SS,  UC_X86_REG_FS,  UC_X86_REG_GS,  UC_X86_REG_EFLAGS};

// The fault a memory error of unicorn's stands for.
std::string memory_fault(uc_err e) {
    switch (e) {
    case UC_ERR_WRITE_PROT: return "write into the ROM area";
    case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_FETCH_PROT: return "execution outside program memory";
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED: return "memory access beyond the emulated memory";
    default: return uc_strerror(e);
    }
}

}  // namespace

void Machine::check(uc_err e, const char* what) const { check_unicorn(e, what); }

Machine::Machine()
    : ram_(layout::MEMORY_SIZE, 0), attention_pages_(layout::MEMORY_SIZE / GuestPages::PAGE, 0), services_(TRAP_COUNT) {
    open_engine();
    // Every vector starts at its own trap site in ROM: INT FE, number, IRET.
    for (uint16_t n = 0; n < TRAP_COUNT; ++n) {
        RealAddr t = trap_address(n);
        // IRET, or RETF for the far-called traps
        const uint8_t stub[layout::TRAP_SIZE] = {0xCD, layout::TRAP_VECTOR, uint8_t(n < 0x100 ? 0xCF : 0xCB), uint8_t(n)};
        write_rom(t.linear(), stub, sizeof stub);
        if (n < 0x100) set_vector(uint8_t(n), t);
    }
}

Machine::~Machine() {
    if (uc_ && !cpu_failed_) uc_close(uc_);   // a failed engine is left as it is
}

// A CPU over the guest's memory, with no code translated yet.
void Machine::open_engine() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
    // One host buffer; the ROM area is read-only for the guest, as on a PC
    // (the host still writes its stubs and tables there).
    pages_.map(uc_, ram_.data(), layout::MEMORY_SIZE);
    check(uc_hook_add(uc_, &write_hook_, UC_HOOK_MEM_WRITE_PROT, (void*)&Machine::on_write, this, 1, 0),
          "write hook");
    check(uc_hook_add(uc_, &translation_hook_, UC_HOOK_EDGE_GENERATED, (void*)&Machine::on_new_block, this, 1, 0),
          "translation hook");
    check(uc_hook_add(uc_, &intr_hook_, UC_HOOK_INTR, (void*)&Machine::on_interrupt, this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &code_hook_, UC_HOOK_CODE, (void*)&Machine::on_code, this, 1, 0),
          "code hook");
    translations_reported_ = false;
    translations_unchecked_ = 0;
    resident_at_open_ = resident_bytes();
    plan_short_path();
}

// The translation cache goes with its engine (see ENGINE_GROWTH); the new
// one takes over the whole CPU state, registers, flags, FPU and all.
void Machine::renew_engine() {
    uc_context* state = nullptr;
    check(uc_context_alloc(uc_, &state), "keep the CPU state");
    uc_err e = uc_context_save(uc_, state);
    if (e == UC_ERR_OK) {
        uc_close(uc_);
        uc_ = nullptr;
        open_engine();
        e = uc_context_restore(uc_, state);
    }
    uc_context_free(state);
    check(e, "carry the CPU state over");
}

RealAddr Machine::trap_address(uint16_t n) {
    uint16_t off = n < 0x100 ? uint16_t(n * layout::TRAP_SIZE)
                             : uint16_t(layout::ROM_EXTRA_TRAPS + (n - 0x100) * layout::TRAP_SIZE);
    return {layout::ROM_SEG, off};
}

void Machine::set_service(uint16_t n, Service s) { services_.at(n) = std::move(s); }

void Machine::write_rom(uint32_t lin, const void* src, size_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i) {
        uint32_t at = uint32_t(lin + i) % layout::MEMORY_SIZE;
        if (pages_.code_at(at)) pages_.code_written(at);
        ram_[at] = s[i];
        pages_.wrote(at, 1, s[i]);
    }
}

// In one piece where the range does not wrap (and, written, holds no byte
// code has run from).
void Machine::read(uint32_t lin, void* dst, size_t n) const {
    uint8_t* d = static_cast<uint8_t*>(dst);
    if (lin < layout::MEMORY_SIZE && n <= layout::MEMORY_SIZE - lin) {
        if (n) std::memcpy(d, &ram_[lin], n);
        return;
    }
    for (size_t i = 0; i < n; ++i) d[i] = rd8(uint32_t(lin + i));
}

void Machine::write(uint32_t lin, const void* src, size_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (lin < layout::MEMORY_SIZE && n <= layout::MEMORY_SIZE - lin && !pages_.any_code(lin, uint32_t(n)) &&
        !touches_rom(lin, uint32_t(n))) {
        if (n) std::memcpy(&ram_[lin], s, n);
        pages_.wrote(lin, uint32_t(n));
        return;
    }
    for (size_t i = 0; i < n; ++i) wr8(uint32_t(lin + i), s[i]);
}

void Machine::read(RealAddr a, void* dst, uint32_t n) const {
    if (uint32_t(a.off) + n <= 0x10000) return read(a.linear(), dst, n);
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (uint32_t i = 0; i < n; ++i) d[i] = rd8(RealAddr{a.seg, uint16_t(a.off + i)});
}

void Machine::write(RealAddr a, const void* src, uint32_t n) {
    if (uint32_t(a.off) + n <= 0x10000) return write(a.linear(), src, n);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < n; ++i) wr8(RealAddr{a.seg, uint16_t(a.off + i)}, s[i]);
}

// In one piece where neither range wraps and no byte written has held code.
void Machine::move(uint32_t dst, uint32_t src, uint32_t n) {
    if (!n) return;
    bool plain = dst + n <= layout::MEMORY_SIZE && src + n <= layout::MEMORY_SIZE && !pages_.any_code(dst, n) &&
                 !touches_rom(dst, n);
    if (plain) {
        std::memmove(&ram_[dst], &ram_[src], n);
        pages_.wrote(dst, n);
    } else if (dst <= src) {
        for (uint32_t i = 0; i < n; ++i) wr8(dst + i, rd8(src + i));
    } else {
        for (uint32_t i = n; i-- > 0;) wr8(dst + i, rd8(src + i));
    }
}

std::string Machine::read_asciiz(RealAddr a, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
        char ch = char(rd8(RealAddr{a.seg, uint16_t(a.off + i)}));
        if (!ch) break;
        s += ch;
    }
    return s;
}

void Machine::write_asciiz(RealAddr a, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i)
        wr8(RealAddr{a.seg, uint16_t(a.off + i)}, i < s.size() ? uint8_t(s[i]) : 0);
}

Cpu Machine::read_cpu() {
    uint64_t v[16] = {};
    void* ptrs[16];
    for (int i = 0; i < 16; ++i) ptrs[i] = &v[i];
    check(uc_reg_read_batch(uc_, const_cast<int*>(kRegIds), ptrs, 16), "read registers");
    Cpu c;
    c.eax = uint32_t(v[0]); c.ebx = uint32_t(v[1]); c.ecx = uint32_t(v[2]); c.edx = uint32_t(v[3]);
    c.esi = uint32_t(v[4]); c.edi = uint32_t(v[5]); c.ebp = uint32_t(v[6]); c.sp = uint16_t(v[7]);
    c.cs = uint16_t(v[8]); c.ip = uint16_t(v[9]); c.ds = uint16_t(v[10]); c.es = uint16_t(v[11]);
    c.ss = uint16_t(v[12]); c.fs = uint16_t(v[13]); c.gs = uint16_t(v[14]);
    c.flags = uint32_t(v[15]);
    return c;
}

namespace {

// The registers of c in the order of kRegIds, as they are written.
void register_values(const Cpu& c, uint64_t v[16]) {
    const uint64_t all[16] = {c.eax, c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp, c.sp,
                              c.cs,  c.ip,  c.ds,  c.es,  c.ss,  c.fs,  c.gs,  (c.flags & 0x3FFFD7u) | 2u};
    std::copy(all, all + 16, v);
}

}  // namespace

void Machine::write_cpu(const Cpu& c) {
    uint64_t v[16];
    register_values(c, v);
    void* ptrs[16];
    for (int i = 0; i < 16; ++i) ptrs[i] = &v[i];
    // CS before IP, so that the new IP is taken relative to the new CS.
    check(uc_reg_write_batch(uc_, const_cast<int*>(kRegIds), ptrs, 16), "write registers");
}

// Only what differs from the registers as they were read: a segment
// register or the flags cost unicorn far more to write than to compare.
void Machine::write_cpu(const Cpu& c, const Cpu& was) {
    uint64_t v[16], w[16];
    register_values(c, v);
    register_values(was, w);
    int ids[16];
    void* ptrs[16];
    int n = 0;
    for (int i = 0; i < 16; ++i) {   // in kRegIds order: CS before IP
        if (v[i] == w[i]) continue;
        ids[n] = kRegIds[i];
        ptrs[n++] = &v[i];
    }
    if (n) check(uc_reg_write_batch(uc_, ids, ptrs, n), "write registers");
}

void Machine::push16(Cpu& c, uint16_t v) {
    c.sp = uint16_t(c.sp - 2);
    wr16(RealAddr{c.ss, c.sp}, v);
}

uint16_t Machine::pop16(Cpu& c) {
    uint16_t v = rd16(RealAddr{c.ss, c.sp});
    c.sp = uint16_t(c.sp + 2);
    return v;
}

void Machine::enter_interrupt(Cpu& c, uint8_t n) {
    push16(c, uint16_t(c.flags));
    push16(c, c.cs);
    push16(c, c.ip);
    c.flags &= ~(FL_IF | FL_TF);
    RealAddr v = vector(n);
    if (v == trap_address(n)) {
        serve(n, c, true);
    } else {
        c.cs = v.seg;
        c.ip = v.off;
        c.transferred = true;
    }
}

// A service runs with the caller's frame (IP, CS, FLAGS) on the stack. With
// pop_frame it returns by taking the frame off itself; otherwise the trap
// site's IRET does, so the results go into the frame's flags word.
void Machine::serve(uint16_t n, Cpu& c, bool pop_frame) {
    RealAddr frame{c.ss, c.sp};
    uint32_t own_flags = c.flags;
    c.flags = (c.flags & ~0xFFFFu) | rd16(RealAddr{frame.seg, uint16_t(frame.off + 4)});
    c.transferred = false;
    if (services_[n]) {
        call_service(n, c);
    } else {
        diag("keldo-pc: unimplemented INT %02Xh service AX=%04X\n%s", n, c.ax(), register_dump(c).c_str());
        if (n == 0x21) c.fail(1);
    }
    if (c.transferred || stop_ != Stop::Running) return;
    if (pop_frame) {
        c.ip = pop16(c);
        c.cs = pop16(c);
        pop16(c);
    } else {
        wr16(RealAddr{frame.seg, uint16_t(frame.off + 4)}, uint16_t(c.flags));
        c.flags = own_flags;
    }
}

// What the service writes to the console reaches standard output before
// the CPU goes on (the transcript is never held back in a buffer, so that
// it is seen as it is written, and nothing shown is lost however keldo-pc
// ends); a fatal signal meanwhile is keldo-pc's own fault (see run_cpu).
void Machine::call_service(uint16_t n, Cpu& c) {
    InService guard;
    services_[n](c);
    std::fflush(stdout);
}

void Machine::on_interrupt(uc_engine*, uint32_t intno, void* self) {
    static_cast<Machine*>(self)->interrupt(intno);
}

void Machine::interrupt(uint32_t intno) {
    const Cpu was = read_cpu();
    Cpu c = was;
    // The trap site by its linear address: some are reached through another
    // segment (the CP/M-style entry).
    uint32_t rom = layout::ROM_START;
    uint32_t site = (uint32_t(c.cs) << 4) + uint16_t(c.ip - 2);
    if (intno == layout::TRAP_VECTOR && site >= rom && (site - rom) % layout::TRAP_SIZE == 0 &&
        site - rom < layout::ROM_EXTRA_TRAPS + (TRAP_COUNT - 0x100) * layout::TRAP_SIZE) {
        // A trap site reached by a far jump or call into it.
        uint32_t off = site - rom;
        if (off < layout::ROM_EXTRA_TRAPS) {
            serve(uint16_t(off / layout::TRAP_SIZE), c, false);
        } else {
            uint16_t n = uint16_t(0x100 + (off - layout::ROM_EXTRA_TRAPS) / layout::TRAP_SIZE);
            c.transferred = false;
            if (services_[n]) call_service(n, c);
        }
    } else {
        enter_interrupt(c, uint8_t(intno));
    }
    pages_.forget_written_code();
    if (stop_ == Stop::Running)
        write_cpu(c, was);
    else
        uc_emu_stop(uc_);
}

// A block of code just translated: its bytes are noted as code. (unicorn
// reports every block it translates here but the very first; until the
// first report the code hook notes the code bytes that run.)
void Machine::on_new_block(uc_engine*, uc_tb* tb, uc_tb*, void* self) {
    Machine& m = *static_cast<Machine*>(self);
    if (!m.translations_reported_) {
        m.translations_reported_ = true;
        m.plan_short_path();
    }
    m.note_translation(uint32_t(tb->pc), tb->size);
}

// Its bytes are code; once the engine's memory has grown by what it is
// allowed, the run stops before the next instruction for a new engine.
void Machine::note_translation(uint32_t lin, uint32_t size) {
    pages_.mark_code(lin, size);
    note_attention(lin, size);
    if (++translations_unchecked_ < CHECK_EVERY || renewal_due_) return;
    translations_unchecked_ = 0;
    if (resident_bytes() < resident_at_open_ + ENGINE_GROWTH) return;
    renewal_due_ = code_stop_ = true;
    plain_until_ = 0;
}

// Code just translated may hold instructions the short path of the code
// hook would not see: a LOCK after other prefixes (an F0h right after a
// prefix), or a write to a control or debug register (0Fh 22h, 0Fh 23h,
// LMSW 0Fh 01h /6). The pages where such an instruction may start are not
// known pages any more.
void Machine::note_attention(uint32_t lin, uint32_t size) {
    uint32_t end = std::min(lin + size, layout::MEMORY_SIZE - 2);
    for (uint32_t q = std::max(lin, 1u); q < end; ++q) {
        uint8_t b = ram_[q], next = ram_[q + 1];
        bool inner_lock = b == 0xF0 && is_prefix(ram_[q - 1]);
        bool system = b == 0x0F && (next == 0x22 || next == 0x23 || (next == 0x01 && (ram_[q + 2] >> 3 & 7) == 6));
        if (!inner_lock && !system) continue;
        for (uint32_t start : {q > 14 ? q - 14 : 0, q}) {
            uint32_t page = start & ~(GuestPages::PAGE - 1);
            attention_pages_[page / GuestPages::PAGE] = 1;
            if (page == known_page_) known_page_ = 0x80000000u;   // none
        }
    }
}

// Every store of the CPU. After one that changes code the run stops before
// the next instruction, which the code hook does not count (code already
// translated may follow in the same block); not here, which would leave the
// instruction half done. In the ROM area the store is refused and ends the
// run as a fault.
bool Machine::on_write(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t value, void* self) {
    Machine& m = *static_cast<Machine*>(self);
    GuestPages::Store s = m.pages_.store(uint32_t(addr), size, uint64_t(value));
    if (s == GuestPages::Store::changed_code) {
        m.code_stop_ = true;
        m.plain_until_ = 0;
    }
    return s != GuestPages::Store::refused;
}

// Whether an instruction starting with the byte b may take the short
// path: b is neither 00 (see RUNAWAY_ZEROS) nor F0h (LOCK). (Only 00 and
// F0h give 0 here.)
inline bool plain_start(uint8_t b) { return uint8_t((b + 0x10) & 0xEF) != 0; }

// Every instruction: most of them lie in the code page of the one before
// (an instruction is at most 15 bytes long), come while nothing else needs
// looking at and before the count at which something is due, and start
// with a byte other than 00 and LOCK, and so have nothing else to look at.
// (A LOCK after other prefixes keeps its page from being known.)
void Machine::on_code(uc_engine*, uint64_t addr, uint32_t size, void* self) {
    Machine& m = *static_cast<Machine*>(self);
    uint32_t a = uint32_t(addr);
    bool plain = a - m.known_page_ <= GuestPages::PAGE - 15 && m.instructions_ + 1 < m.plain_until_ &&
                 plain_start(m.ram_[a]);
    if (__builtin_expect(plain, 1)) {
        ++m.instructions_;
        m.zero_run_ = 0;
        m.last_instruction_ = a;
        return;
    }
    m.instruction(a, size);
}

void Machine::instruction(uint32_t a, uint32_t size) {
    Machine& m = *this;
    if (m.code_stop_) {   // it runs when the run starts again
        m.code_stopped_ = true;
        m.code_stop_at_ = a;
        uc_emu_stop(m.uc_);
        return;
    }
    bool known = a - m.known_page_ <= GuestPages::PAGE - 15;
    // The size of an instruction unicorn finds undefined reads 0xF1F1F1F1.
    if (!m.translations_reported_) m.pages_.mark_code(a, std::min(size, 15u));
    if (++m.instructions_ >= m.next_count_due_ && !m.count_reached()) return;
    if (!known && !m.may_run_at(a, size)) return;
    if (m.irq_pending_ && m.interrupt_due(a)) return;
    // Past the prefixes: a LOCK among them, or a 0Fh that may start a write
    // to a control or debug register, is looked at further.
    uint32_t op = a;
    bool lock = false;
    while (op < a + 14 && op < layout::MEMORY_SIZE - 3 && is_prefix(m.ram_[op])) lock |= m.ram_[op++] == 0xF0;
    if (lock && m.lock_refused(a)) {
        m.fault_at("invalid opcode", a);
        return;
    }
    if (m.ram_[op] == 0x0F) {
        if (const char* why = m.unsupported_write(op)) {
            m.fault_at(why, a);
            return;
        }
    }
    if (m.ram_[a] == 0 && m.ram_[a + 1] == 0) {
        if (m.zero_run_++ == 0) m.zero_run_start_ = a;
        if (m.zero_run_ >= RUNAWAY_ZEROS) {
            m.fault_at("runaway: executing empty memory", m.zero_run_start_);
            return;
        }
    } else {
        m.zero_run_ = 0;
    }
    if (!m.trace_jumps_.empty()) m.check_trace(a);
    m.last_instruction_ = a;
}

// Whether the instruction at a carries a LOCK the processor refuses (unicorn
// runs most of them as if the LOCK were not there).
bool Machine::lock_refused(uint32_t a) const {
    uint8_t code[16];
    size_t n = std::min<size_t>(sizeof code, layout::MEMORY_SIZE - a);
    std::memcpy(code, &ram_[a], n);
    LockUse use = lock_use(code, n);
    return use == LockUse::refused || use == LockUse::untranslatable;
}

// Why the instruction whose 0Fh opcode byte (past its prefixes) is at
// op_at may not run: a write to CR0 (MOV or LMSW) that would leave real
// mode (PE or PG), which keldo-pc's DOS and BIOS cannot serve, or to a
// debug register that would set a breakpoint, on which unicorn discards
// all its code, that of the running block too, and then crashes running
// it. Null for any other.
const char* Machine::unsupported_write(uint32_t op_at) {
    uint8_t op = ram_[op_at + 1], modrm = ram_[op_at + 2];
    unsigned reg = modrm >> 3 & 7, rm = modrm & 7;
    static const int GENERAL[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                   UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
    auto value = [&](int id) {
        uint64_t v = 0;
        uc_reg_read(uc_, id, &v);
        return v;
    };
    constexpr uint64_t PE = 1, PG = 0x80000000u;
    if (op == 0x22 && reg == 0 && (value(GENERAL[rm]) & (PE | PG)))   // MOV CR0, r32 (any ModRM is a register)
        return "protected mode is not supported (MOV CR0)";
    if (op == 0x01 && reg == 6 && (modrm < 0xC0 || (value(GENERAL[rm]) & PE)))   // LMSW: it can only set PE
        return "protected mode is not supported (LMSW)";
    if (op == 0x23) {   // MOV DRn, r32: DR7 (DR5 the same) with a breakpoint enabled, or DR0-3 while one is
        uint64_t v = value(GENERAL[rm]), dr7 = value(UC_X86_REG_DR7);
        bool sets = reg == 7 || reg == 5 ? (v & 0xFF) != 0 : reg < 4 && (dr7 >> (2 * reg) & 3) != 0;
        if (sets) return "hardware breakpoints are not supported (MOV DR)";
    }
    return nullptr;
}

// The clock's upkeep every 65536 instructions, and the instruction limit.
// False when the instruction does not run.
bool Machine::count_reached() {
    if ((instructions_ & 0xFFFF) == 0 && tick_hook_) tick_hook_();
    if (instruction_limit_ && instructions_ > instruction_limit_) {
        --instructions_;   // this one does not run
        stop_message_ = "keldo-pc: instruction limit reached";
        stop(Stop::InstructionLimit, 4);
        return false;
    }
    plan_next_count();
    return true;
}

// The next count at which count_reached() has something to do.
void Machine::plan_next_count() {
    uint64_t next = ~uint64_t(0);
    if (tick_hook_) next = (instructions_ | 0xFFFF) + 1;
    if (instruction_limit_) next = std::min(next, instruction_limit_ + 1);
    next_count_due_ = next;
    plan_short_path();
}

// Before the first translation unicorn reports, with an interrupt pending,
// jumps to trace, or a store that changed code, every instruction takes the
// long way.
void Machine::plan_short_path() {
    bool attention = !translations_reported_ || irq_pending_ || !trace_jumps_.empty() || code_stop_;
    plain_until_ = attention ? 0 : next_count_due_;
}

// Execution outside conventional memory and the ROM stubs is a fault. A
// page that lies wholly inside is not looked at again while the code stays
// in it.
bool Machine::may_run_at(uint32_t a, uint32_t size) {
    if (a < 0x500 || (a >= layout::CONVENTIONAL_END && a < layout::ROM_START) ||
        a >= layout::ROM_START + layout::ROM_DATA) {
        fault_at("execution outside program memory", a);
        return false;
    }
    uint32_t page = a & ~(GuestPages::PAGE - 1);
    if (page >= GuestPages::PAGE && page < layout::CONVENTIONAL_END && !attention_pages_[page / GuestPages::PAGE])
        known_page_ = page;
    return true;
}

// A requested interrupt is taken before the instruction at a when
// interrupts are enabled and the last instruction was not one that holds
// them off for one more (STI, MOV SS, POP SS). The run stops there; run()
// enters the vector, taking IP from a (IP is unreliable in the hook).
bool Machine::interrupt_due(uint32_t a) {
    uint64_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    if (!(flags & FL_IF) || interrupt_shadow()) return false;
    --instructions_;   // this one has not run yet
    plan_next_count();
    irq_stop_ = true;
    irq_at_ = a;
    uc_emu_stop(uc_);
    return true;
}

bool Machine::interrupt_shadow() const {
    uint32_t at = last_instruction_;
    for (int i = 0; i < 4; ++i, ++at) {   // prefixes
        uint8_t b = rd8(at);
        if (b != 0x26 && b != 0x2E && b != 0x36 && b != 0x3E && b != 0x64 && b != 0x65 && b != 0x66 &&
            b != 0x67 && b != 0xF0 && b != 0xF2 && b != 0xF3)
            break;
    }
    uint8_t op = rd8(at);
    return op == 0xFB || op == 0x17 || (op == 0x8E && (rd8(at + 1) >> 3 & 7) == 2);
}

void Machine::deliver_interrupt(Cpu& c) {
    irq_pending_ = false;
    plan_short_path();
    enter_interrupt(c, irq_vector_);
    if (stop_ == Stop::Running) write_cpu(c);
}

void Machine::check_trace(uint32_t a) {
    for (size_t i = 0; i < trace_jumps_.size(); ++i) {
        if (trace_jumps_[i] != a) continue;
        Cpu c = read_cpu();
        c.ip = uint16_t(a - (uint32_t(c.cs) << 4));
        diag("keldo-pc: reached %04X:%04X\n%s", c.cs, c.ip, register_dump(c).c_str());
        trace_jumps_.erase(trace_jumps_.begin() + long(i));   // the first time only
        plan_short_path();
        return;
    }
}

void Machine::diag(const char* format, ...) {
    std::fflush(stdout);   // the console output so far comes first
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

void Machine::stop(Stop why, int status) {
    if (stop_ != Stop::Running) return;
    stop_ = why;
    exit_status_ = status;
    if (uc_) uc_emu_stop(uc_);
}

void Machine::fault(const std::string& why) {
    if (stop_ != Stop::Running) return;
    report_fault(why, read_cpu());
}

// In a code hook IP is not reliable (see the unicorn tests): the hook's
// address gives it.
void Machine::fault_at(const std::string& why, uint32_t linear) {
    if (stop_ != Stop::Running) return;
    Cpu c = read_cpu();
    uint32_t base = uint32_t(c.cs) << 4;
    if (linear >= base && linear - base < 0x10000) c.ip = uint16_t(linear - base);
    report_fault(why, c);
}

void Machine::report_fault(const std::string& why, const Cpu& c) {
    std::string where = symbolizer_ ? symbolizer_(c) : std::string();
    char code[64];
    uint32_t at = (uint32_t(c.cs) << 4) + c.ip;
    std::snprintf(code, sizeof code, "code at %04X:%04X: %02X %02X %02X %02X\n", c.cs, c.ip, rd8(at),
                  rd8(at + 1), rd8(at + 2), rd8(at + 3));
    stop_message_ = "keldo-pc: guest fault: " + why + "\n" + register_dump(c) + code +
                    (where.empty() ? "" : "in function " + where + "\n");
    if (!stop_message_.empty() && stop_message_.back() == '\n') stop_message_.pop_back();
    stop(Stop::Fault, 2);
}

std::string Machine::register_dump(const Cpu& c) const {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X SP=%04X\n"
                  "CS=%04X DS=%04X ES=%04X SS=%04X IP=%04X FLAGS=%04X\n",
                  c.ax(), c.bx(), c.cx(), c.dx(), c.si(), c.di(), c.bp(), c.sp, c.cs, c.ds, c.es,
                  c.ss, c.ip, uint16_t(c.flags));
    return buf;
}

// Whether the instruction the code hook saw last was a HLT that ends just
// before at (its prefixes, then F4h).
bool Machine::halted_before(uint32_t at) const {
    if (last_instruction_ >= at || at - last_instruction_ > 15 || ram_[at - 1] != 0xF4) return false;
    for (uint32_t p = last_instruction_; p < at - 1; ++p)
        if (!is_prefix(ram_[p])) return false;
    return true;
}

// A call that makes unicorn translate or run code. unicorn (2.0.1) aborts
// on some instructions it cannot translate and has crashed in code it
// translated; such a signal ends the call here instead of the process, the
// engine left as it is, never to be used again but for reading registers.
template <typename F>
uc_err Machine::run_cpu(F call) {
    sigjmp_buf escape;
    if (sigsetjmp(escape, 1)) {
        cpu_escape = nullptr;
        cpu_failed_ = true;
        return UC_ERR_EXCEPTION;
    }
    catch_fatal_signals();
    cpu_escape = &escape;
    uc_err e = call();
    cpu_escape = nullptr;
    return e;
}

Machine::Stop Machine::run() {
    while (stop_ == Stop::Running) {
        if (renewal_due_) {
            renewal_due_ = false;
            renew_engine();
        } else {
            pages_.forget_written_code();
        }
        Cpu c = read_cpu();
        uint64_t start = (uint64_t(c.cs) << 4) + c.ip;
        if (!translations_reported_) {
            // unicorn does not report the very first block it translates:
            // it is translated here, for its bytes to be known as code
            // before a store into them.
            uc_tb tb;
            if (run_cpu([&] { return uc_ctl_request_cache(uc_, start, &tb); }) == UC_ERR_OK)
                note_translation(uint32_t(tb.pc), tb.size);
        }
        uc_err e = cpu_failed_ ? UC_ERR_EXCEPTION : run_cpu([&] { return uc_emu_start(uc_, start, NEVER, 0, 0); });
        if (cpu_failed_) {
            fault(std::string("the CPU library failed (") + signal_name(cpu_signal) + ")");
            break;
        }
        if (stop_ != Stop::Running) break;
        if (code_stopped_) {
            code_stopped_ = code_stop_ = false;
            plan_next_count();
            c = read_cpu();
            c.ip = uint16_t(code_stop_at_ - (uint32_t(c.cs) << 4));
            write_cpu(c);
            continue;
        }
        if (irq_stop_) {
            irq_stop_ = false;
            c = read_cpu();
            c.ip = uint16_t(irq_at_ - (uint32_t(c.cs) << 4));
            deliver_interrupt(c);
            continue;
        }
        if (e == UC_ERR_INSN_INVALID) {
            fault("invalid opcode");
            break;
        }
        if (e != UC_ERR_OK) {
            // After a memory error IP is not reliable: the instruction is the
            // last one the code hook saw.
            fault_at(memory_fault(e), last_instruction_);
            break;
        }
        // unicorn returns by itself only after HLT, and at its exits: before
        // an instruction with a LOCK it cannot translate (the CPU refuses
        // it), or where such an instruction was until code translated
        // before it changed is forgotten.
        c = read_cpu();
        uint32_t at = (uint32_t(c.cs) << 4) + c.ip;
        bool halted = halted_before(at);
        LockSites::Stop lock = halted ? LockSites::Stop::none : pages_.lock_stop(at);
        if (lock == LockSites::Stop::place) {
            ++instructions_;   // counted as the instructions unicorn finds undefined are
            fault("invalid opcode");
            break;
        }
        if (lock == LockSites::Stop::former) continue;
        if (!(c.flags & FL_IF)) {
            stop(Stop::Halted, 0);
        } else if (irq_pending_) {
            deliver_interrupt(c);
        }
        // Otherwise HLT waits for the next interrupt: the timer's, which
        // comes as the instructions after it run.
    }
    return stop_;
}
