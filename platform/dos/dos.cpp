// keldo-pc's DOS kernel: its data in guest memory, the system file table,
// the job file tables and the INT 21h dispatch.
#include "dos/dos.h"
#include <cstdio>
#include "dos/drives.h"

namespace {

// CON: reads a line at a time with editing and echo, writes to the console.
class ConsoleDevice : public FileObject {
public:
    // The high byte is that of the driver's attribute word (character device).
    uint16_t device_info() const override {
        return 0x8000 | devinfo::DEVICE | devinfo::STDIN | devinfo::STDOUT | devinfo::SPECIAL |
               devinfo::NOT_EOF;
    }
    IoResult read(Dos& dos, Cpu& c, uint32_t, uint8_t* buf, uint32_t n) override {
        IoResult r;
        if (dos.raw_io) {   // the keys as they come, n of them
            for (uint32_t i = 0; i < n; ++i) {
                bool scan;
                buf[i] = dos.next_key(scan);
                if (dos.m.stopped()) {
                    r.interrupted = true;
                    return r;
                }
            }
            r.count = n;
            return r;
        }
        if (line_.empty()) {
            std::string text;
            if (!dos.read_line(c, text, 128)) {
                r.interrupted = true;
                return r;
            }
            line_ = text + "\r\n";
            if (!text.empty() && text[0] == 0x1A) line_.clear();   // Ctrl-Z: end of input
        }
        uint32_t k = std::min<uint32_t>(n, uint32_t(line_.size()));
        std::copy(line_.begin(), line_.begin() + k, buf);
        line_.erase(0, k);
        r.count = k;
        return r;
    }
    IoResult write(Dos& dos, Cpu& c, uint32_t, const uint8_t* buf, uint32_t n) override {
        IoResult r;
        for (uint32_t i = 0; i < n; ++i) {
            if (dos.raw_io) {
                dos.column = buf[i] == '\r' ? 0 : buf[i] >= 0x20 ? dos.column + 1 : dos.column;
                dos.con.out(buf[i]);
            } else if (!dos.console_out(c, buf[i])) {
                r.interrupted = true;
                return r;
            }
        }
        r.count = n;
        return r;
    }
    std::string fcb_name() const override { return "CON        "; }

private:
    std::string line_;
};

// NUL, and the devices keldo-pc has no hardware for (AUX, PRN).
class NulDevice : public FileObject {
public:
    explicit NulDevice(std::string name) : name_(std::move(name)) {}
    uint16_t device_info() const override { return 0x8000 | devinfo::DEVICE | devinfo::NUL; }
    IoResult read(Dos&, Cpu&, uint32_t, uint8_t*, uint32_t) override { return {}; }
    IoResult write(Dos&, Cpu&, uint32_t, const uint8_t*, uint32_t n) override {
        IoResult r;
        r.count = n;
        return r;
    }
    std::string fcb_name() const override { return (name_ + "           ").substr(0, 11); }

private:
    std::string name_;
};

}  // namespace

Dos::Dos(Machine& mach, Console& c, Screen& s, Clock& cl)
    : m(mach), con(c), screen(s), clock(cl), drives(std::make_unique<Drives>(cl)) {
    console_device = std::make_shared<ConsoleDevice>();
    nul_device = std::make_shared<NulDevice>("NUL");
    sft.resize(dosdata::SFT_FIRST_COUNT + dosdata::SFT_SECOND_COUNT);
    init_data();
}

Dos::~Dos() = default;

void Dos::init_data() {
    using namespace layout;
    const uint16_t seg = DOS_SEG;
    auto at = [&](uint16_t off) { return RealAddr{seg, off}; };
    // List of lists (DOS 4 and later layout).
    uint16_t lol = dosdata::LIST_OF_LISTS;
    m.wr16(at(uint16_t(lol - 2)), FIRST_MCB);
    m.wrfar(at(uint16_t(lol + 0x00)), {seg, dosdata::DPB_AREA});
    m.wrfar(at(uint16_t(lol + 0x04)), {seg, dosdata::SFT_FIRST});
    m.wrfar(at(uint16_t(lol + 0x08)), {seg, uint16_t(dosdata::CON_HEADER + 18)});   // CLOCK$
    m.wrfar(at(uint16_t(lol + 0x0C)), {seg, dosdata::CON_HEADER});
    m.wr16(at(uint16_t(lol + 0x10)), 512);
    m.wr8(at(uint16_t(lol + 0x20)), 0);
    m.wr8(at(uint16_t(lol + 0x21)), 26);
    // Character device headers: NUL (in the list of lists), CON, CLOCK$.
    auto device = [&](RealAddr h, RealAddr next, uint16_t attr, const char* name) {
        m.wrfar(h, next);
        m.wr16(h.linear() + 4, attr);
        RealAddr strat = Machine::trap_address(TRAP_DRIVER_STRATEGY);
        m.wr16(h.linear() + 6, 0);
        m.wr16(h.linear() + 8, 0);
        (void)strat;
        for (int i = 0; i < 8; ++i) m.wr8(h.linear() + 10 + i, uint8_t(name[i]));
    };
    device(at(uint16_t(lol + 0x22)), {seg, dosdata::CON_HEADER}, 0x8004, "NUL     ");
    device(at(dosdata::CON_HEADER), {seg, uint16_t(dosdata::CON_HEADER + 18)}, 0x8013, "CON     ");
    device(at(uint16_t(dosdata::CON_HEADER + 18)), {0xFFFF, 0xFFFF}, 0x8008, "CLOCK$  ");
    // System file table blocks.
    m.wrfar(at(dosdata::SFT_FIRST), {seg, dosdata::SFT_SECOND});
    m.wr16(at(uint16_t(dosdata::SFT_FIRST + 4)), dosdata::SFT_FIRST_COUNT);
    m.wrfar(at(dosdata::SFT_SECOND), {0xFFFF, 0xFFFF});
    m.wr16(at(uint16_t(dosdata::SFT_SECOND + 4)), dosdata::SFT_SECOND_COUNT);
    // Entries 0, 1 and 2: AUX, CON and PRN, as DOS sets them up.
    sft[0].file = std::make_shared<NulDevice>("AUX");
    sft[1].file = console_device;
    sft[2].file = std::make_shared<NulDevice>("PRN");
    for (uint16_t i = 0; i < 3; ++i) {
        sft[i].open_mode = 2;
        sft_sync(i);
    }
    // The memory arena: one free block up to the top of conventional memory.
    RealAddr mcb{FIRST_MCB, 0};
    m.wr8(mcb, 'Z');
    m.wr16(mcb.linear() + 1, 0);
    m.wr16(mcb.linear() + 3, uint16_t(MEMORY_TOP - FIRST_MCB - 1));
}

RealAddr Dos::sft_address(uint16_t index) const {
    if (index < dosdata::SFT_FIRST_COUNT)
        return {layout::DOS_SEG, uint16_t(dosdata::SFT_FIRST + 6 + index * dosdata::SFT_ENTRY_SIZE)};
    index = uint16_t(index - dosdata::SFT_FIRST_COUNT);
    return {layout::DOS_SEG, uint16_t(dosdata::SFT_SECOND + 6 + index * dosdata::SFT_ENTRY_SIZE)};
}

// The entry is made up whole, then written in one piece.
void Dos::sft_sync(uint16_t index) {
    SftEntry& e = sft[index];
    uint8_t b[dosdata::SFT_ENTRY_SIZE] = {};
    auto put16 = [&](int at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&](int at, uint32_t v) {
        put16(at, uint16_t(v));
        put16(at + 2, uint16_t(v >> 16));
    };
    if (e.file) {
        put16(0x00, e.refs);
        put16(0x02, e.open_mode);
        b[0x04] = e.file->attributes();
        put16(0x05, uint16_t(e.file->device_info() | (e.raw ? devinfo::RAW : 0)));
        if (e.file == console_device) {
            put16(0x07, dosdata::CON_HEADER);
            put16(0x09, layout::DOS_SEG);
        }
        put16(0x0B, e.file->start_cluster());
        put16(0x0D, e.file->time_word());
        put16(0x0F, e.file->date_word());
        put32(0x11, e.file->size());
        put32(0x15, e.pos);
        std::string name = e.file->fcb_name();
        for (int i = 0; i < 11; ++i) b[0x20 + i] = uint8_t(i < int(name.size()) ? name[i] : ' ');
        put16(0x31, e.owner_psp);
    }
    m.write(sft_address(index), b, sizeof b);
}

int Dos::sft_alloc(std::shared_ptr<FileObject> f, uint16_t open_mode) {
    int i = sft_reserve();
    if (i >= 0) sft_fill(uint16_t(i), std::move(f), open_mode);
    return i;
}

int Dos::sft_reserve() {
    for (size_t i = 0; i < sft.size(); ++i) {
        if (sft[i].refs == 0 && !(i < 3 && sft[i].file)) {
            sft[i] = SftEntry{};
            sft[i].refs = 1;
            sft[i].owner_psp = current_psp;
            return int(i);
        }
    }
    return -1;
}

void Dos::sft_fill(uint16_t index, std::shared_ptr<FileObject> f, uint16_t open_mode) {
    sft[index].file = std::move(f);
    sft[index].open_mode = open_mode;
    sft_sync(index);
}

void Dos::sft_release(uint16_t index) {
    SftEntry& e = sft[index];
    if (e.refs) --e.refs;
    if (e.refs == 0 && index >= 3) {
        if (e.file) e.file->commit();
        e.file.reset();   // closes the host file
    }
    sft_sync(index);
}

RealAddr Dos::jft_address(uint16_t p) const { return m.rdfar({p, psp::JFT_POINTER}); }
uint16_t Dos::jft_size(uint16_t p) const { return m.rd16(RealAddr{p, psp::JFT_SIZE}); }

int Dos::handle_entry(uint16_t handle) const {
    if (handle >= jft_size(current_psp)) return -1;
    uint8_t e = m.rd8(jft_address(current_psp).linear() + handle);
    if (e == 0xFF || e >= sft.size() || !sft[e].file) return -1;
    return e;
}

int Dos::handle_alloc(uint16_t index) {
    RealAddr jft = jft_address(current_psp);
    uint16_t n = jft_size(current_psp);
    for (uint16_t h = 0; h < n; ++h) {
        if (m.rd8(jft.linear() + h) == 0xFF) {
            m.wr8(jft.linear() + h, uint8_t(index));
            return h;
        }
    }
    return -1;
}

void Dos::handle_unset(uint16_t handle) {
    if (handle < jft_size(current_psp)) m.wr8(jft_address(current_psp).linear() + handle, 0xFF);
}

uint16_t Dos::handle_close(uint16_t handle) {
    int e = handle_entry(handle);
    if (e < 0) return err::INVALID_HANDLE;
    m.wr8(jft_address(current_psp).linear() + handle, 0xFF);
    sft_release(uint16_t(e));
    return 0;
}

void Dos::install() {
    register_console_services(*this);
    register_memory_services(*this);
    register_process_services(*this);
    register_handle_services(*this);
    register_system_services(*this);
    register_country_services(*this);
    register_file_services(*this);
    register_disk_services(*this);
    register_critical_services(*this);
    m.set_service(0x21, [this](Cpu& c) {
        Walks::Call call(drives->walks());
        entry = c;
        critical = CriticalError{};
        // With BREAK ON every call checks for Ctrl-C, but for the few that
        // DOS serves without switching to its own stack (33h, 50h, 51h, 62h,
        // 64h); the character services up to 0Ch follow their own rules.
        uint8_t ah = c.ah();
        bool unchecked = ah <= 0x0C || ah == 0x33 || ah == 0x50 || ah == 0x51 || ah == 0x62 || ah == 0x64;
        if (break_check && !unchecked && check_ctrl_c(c)) return;
        if (int21[c.ah()]) {
            int21[c.ah()](c);
            if (critical.pending && (c.flags & FL_CF) && !c.transferred && !m.stopped()) critical_error(c);
        } else {
            Machine::diag("keldo-pc: unimplemented INT 21h service AX=%04X\n%s", c.ax(),
                          m.register_dump(c).c_str());
            c.fail(err::INVALID_FUNCTION);
        }
    });
}
