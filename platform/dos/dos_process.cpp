// Programs: loading .COM and .EXE files, the program segment prefix,
// EXEC, termination and return codes.
#include <algorithm>
#include <cstdio>
#include "dos/dos.h"
#include "dos/drives.h"

namespace {

// The fixed part of an .EXE header, as it lies at the start of the file.
struct __attribute__((packed)) ExeHeader {
    uint8_t signature[2];
    uint16_t last_page, pages, relocations, header_paragraphs, min_alloc, max_alloc;
    uint16_t ss, sp, checksum, ip, cs, relocation_offset, overlay;
};
static_assert(sizeof(ExeHeader) == 28, "EXE header size");
static_assert(offsetof(ExeHeader, ss) == 0x0E && offsetof(ExeHeader, relocation_offset) == 0x18,
              "EXE header layout");

bool parse_exe(const std::vector<uint8_t>& d, ExeHeader& h) {
    if (d.size() < sizeof h || !((d[0] == 'M' && d[1] == 'Z') || (d[0] == 'Z' && d[1] == 'M'))) return false;
    std::copy(d.begin(), d.begin() + sizeof h, reinterpret_cast<uint8_t*>(&h));
    return true;
}

std::string base_name(const std::string& full) {
    size_t slash = full.find_last_of("\\:");
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    if (name.size() > 8) name.resize(8);
    return name;
}

// An environment block's strings up to and including the empty one that
// ends them (an empty environment is two zero bytes). 0 or an error.
constexpr uint32_t MAX_ENVIRONMENT = 0x8000;
uint16_t environment_vars(Machine& m, uint16_t seg, std::vector<uint8_t>& out) {
    out.clear();
    if (!seg) {
        out.assign(2, 0);
        return 0;
    }
    uint32_t base = uint32_t(seg) << 4;
    if (m.rd8(base) == 0) {
        out.assign(2, 0);
        return 0;
    }
    for (uint32_t i = 0; i < MAX_ENVIRONMENT; ++i) {
        uint8_t b = m.rd8(base + i);
        out.push_back(b);
        if (b == 0 && out.size() >= 2 && out[out.size() - 2] == 0) return 0;
    }
    return err::BAD_ENVIRONMENT;
}

}  // namespace

uint16_t Dos::make_environment(const std::vector<uint8_t>& vars, const std::string& program, uint16_t owner) {
    std::vector<uint8_t> block = vars;
    if (block.size() < 2) block.assign(2, 0);   // empty: the two zero bytes
    block.push_back(1);                         // one string follows: the program's path
    block.push_back(0);
    block.insert(block.end(), program.begin(), program.end());
    block.push_back(0);
    uint16_t largest;
    // Owner 0 would mark the block free; until the program's own block
    // exists it belongs to DOS (8), so the program cannot be loaded over it.
    uint16_t seg = mcb_alloc(uint16_t((block.size() + 15) / 16), owner ? owner : 8, largest);
    if (!seg) return 0;
    m.write(uint32_t(seg) << 4, block.data(), block.size());
    return seg;
}

namespace {

// The far address of the CP/M-style entry for a program of this many
// paragraphs: the offset is the bytes left in its segment above the prefix
// and a small stack (FEF0h for a whole segment); the segment makes that
// offset reach the entry's trap site.
RealAddr cpm_entry(uint16_t paragraphs) {
    uint32_t site = Machine::trap_address(TRAP_CPM_ENTRY).linear();
    static_assert((uint32_t(layout::ROM_SEG) * 16 + layout::ROM_EXTRA_TRAPS +
                   (TRAP_CPM_ENTRY - 0x100) * layout::TRAP_SIZE) % 16 == 0,
                  "the CP/M entry's trap site must lie on a paragraph");
    uint32_t bytes = std::min<uint32_t>(uint32_t(paragraphs) * 16, 0x10000);
    uint16_t off = uint16_t(bytes > 0x110 ? (bytes - 0x110) & ~0xFu : 0);
    return {uint16_t((site - off) >> 4), off};
}

// CALL 5: the function number in CL, the other registers as for INT 21h,
// and only the functions up to 24h. The far call's return address (PSP:0Ah)
// goes; the near one the program's CALL left becomes an interrupt frame, so
// the function runs as if called by INT 21h and returns to the caller.
void cpm_call(Dos& dos, Cpu& c) {
    Machine& m = dos.m;
    m.pop16(c);
    uint16_t cs = m.pop16(c);
    uint16_t ip = m.pop16(c);
    c.cs = cs;
    c.ip = ip;
    if (c.cl() > 0x24) {
        c.set_al(0);
        return;
    }
    m.push16(c, uint16_t(c.flags));
    m.push16(c, cs);
    m.push16(c, ip);
    c.set_ah(c.cl());
    m.reissue(c, 0x21);
}

void build_psp(Dos& dos, uint16_t seg, uint16_t top, uint16_t parent, uint16_t env) {
    Machine& m = dos.m;
    uint32_t base = uint32_t(seg) << 4;
    for (uint32_t i = 0; i < 0x100; ++i) m.wr8(base + i, 0);
    m.wr8(base + psp::INT20, 0xCD);
    m.wr8(base + psp::INT20 + 1, 0x20);
    m.wr16(base + psp::MEMORY_TOP, top);
    // The CP/M-style call at 05h goes to DOS; its offset word at 06h is the
    // number of bytes the program has in its segment.
    m.wr8(base + 0x05, 0x9A);
    m.wrfar(RealAddr{seg, 0x06}, cpm_entry(uint16_t(top - seg)));
    m.wrfar(RealAddr{seg, psp::TERMINATE}, m.vector(0x22));
    m.wrfar(RealAddr{seg, psp::CTRL_C}, m.vector(0x23));
    m.wrfar(RealAddr{seg, psp::CRITICAL}, m.vector(0x24));
    m.wr16(base + psp::PARENT, parent);
    for (int i = 0; i < psp::DEFAULT_JFT_SIZE; ++i) m.wr8(base + psp::JFT + i, 0xFF);
    m.wr16(base + psp::ENVIRONMENT, env);
    m.wr16(base + psp::JFT_SIZE, psp::DEFAULT_JFT_SIZE);
    m.wrfar(RealAddr{seg, psp::JFT_POINTER}, RealAddr{seg, psp::JFT});
    m.wrfar(RealAddr{seg, psp::PREVIOUS}, RealAddr{0xFFFF, 0xFFFF});
    m.wr16(base + 0x40, Dos::VERSION);   // the version 30h reports to this program
    m.wr8(base + psp::DOS_CALL, 0xCD);
    m.wr8(base + psp::DOS_CALL + 1, 0x21);
    m.wr8(base + psp::DOS_CALL + 2, 0xCB);
    for (int i = 0; i < 11; ++i) {
        m.wr8(base + psp::FCB1 + 1 + i, ' ');
        m.wr8(base + psp::FCB2 + 1 + i, ' ');
    }
    m.wr8(base + psp::TAIL + 1, '\r');
}

struct LoadPlan {
    uint16_t psp = 0, env = 0;
    Cpu regs;
};

// Loads a program image above a new prefix, with an environment made of
// vars and the program's path. 0 or a DOS error.
uint16_t load_program(Dos& dos, const std::string& dos_path, uint16_t parent, const std::vector<uint8_t>& vars,
                      LoadPlan& plan, std::string& host) {
    Machine& m = dos.m;
    std::vector<uint8_t> data;
    std::string full;
    if (uint16_t e = dos.drives->load_file(dos_path, data, full, host)) return e;

    ExeHeader h{};
    bool exe = parse_exe(data, h);
    uint32_t image_size = uint32_t(data.size());
    uint32_t image_offset = 0;
    if (exe) {
        uint32_t total = uint32_t(h.pages) * 512 - (h.last_page ? 512 - (h.last_page & 511) : 0);
        image_offset = uint32_t(h.header_paragraphs) * 16;
        if (total > data.size()) total = uint32_t(data.size());
        if (image_offset > total) return err::BAD_FORMAT;
        image_size = total - image_offset;
    } else if (data.size() > 0xFF00 - 2) {
        return err::BAD_FORMAT;
    }
    if (image_size > 0x9FFF0) return err::NO_MEMORY;

    uint16_t env = dos.make_environment(vars, full, 0);
    if (!env) return dos.mcb_shortage();

    uint32_t image_paras = (image_size + 15) / 16;
    uint32_t need = 0x10 + image_paras + (exe ? h.min_alloc : 0x10);
    uint32_t want = exe ? 0x10 + image_paras + h.max_alloc : 0xFFFF;
    uint16_t largest = dos.mcb_largest();
    uint16_t size = uint16_t(std::min<uint32_t>(largest, std::max(need, want)));
    uint16_t seg = largest < need ? 0 : dos.mcb_alloc(size, 0, largest);
    if (!seg) {
        dos.mcb_free(env);
        return dos.mcb_shortage();
    }
    // Both blocks belong to the new program.
    m.wr16(RealAddr{uint16_t(seg - 1), 1}, seg);
    m.wr16(RealAddr{uint16_t(env - 1), 1}, seg);
    dos.mcb_set_name(seg, base_name(full));
    dos.mcb_set_name(env, base_name(full));
    build_psp(dos, seg, uint16_t(seg + size), parent, env);

    Cpu& r = plan.regs;
    r = Cpu{};
    uint16_t load = uint16_t(seg + 0x10);
    m.write(uint32_t(load) << 4, data.data() + image_offset, image_size);
    m.code_changed(uint32_t(load) << 4, image_size);
    if (exe) {
        for (uint16_t i = 0; i < h.relocations; ++i) {
            size_t at = h.relocation_offset + size_t(i) * 4;
            if (at + 4 > data.size()) break;
            uint16_t off = uint16_t(data[at] | data[at + 1] << 8);
            uint16_t sg = uint16_t(data[at + 2] | data[at + 3] << 8);
            RealAddr fix{uint16_t(load + sg), off};
            m.wr16(fix, uint16_t(m.rd16(fix) + load));
        }
        r.cs = uint16_t(load + h.cs);
        r.ip = h.ip;
        r.ss = uint16_t(load + h.ss);
        r.sp = h.sp;
    } else {
        r.cs = r.ss = seg;
        r.ip = 0x100;
        r.sp = size >= 0x1000 ? 0xFFFE : uint16_t(size * 16 - 2);
        m.wr16(RealAddr{seg, r.sp}, 0);   // a RET ends the program through INT 20h at PSP:0
    }
    // The registers DOS starts a program with.
    r.ds = r.es = seg;
    r.set_cx(0x00FF);
    r.set_dx(seg);
    r.set_si(r.ip);
    r.set_di(r.sp);
    r.ebp = 0x091C;
    r.flags = FL_IF | 0x0002;
    plan.psp = seg;
    plan.env = env;
    return 0;
}

// AL/AH for a program's entry: FFh when its control block names a bad drive.
uint8_t fcb_drive_check(Dos& dos, uint8_t drive) {
    return drive == 0 || dos.drives->mapped(drive - 1) ? 0x00 : 0xFF;
}

// The command tail at PSP:80h: count, text, CR. A count beyond what the
// area holds is cut to 126 characters.
void write_tail(Machine& m, uint16_t seg, const uint8_t* text, size_t count) {
    count = std::min<size_t>(count, 126);
    uint32_t base = uint32_t(seg) << 4;
    for (uint32_t i = 0; i < 0x80; ++i) m.wr8(base + psp::TAIL + i, 0);
    m.wr8(base + psp::TAIL, uint8_t(count));
    for (size_t i = 0; i < count; ++i) m.wr8(base + psp::TAIL + 1 + uint32_t(i), text[i]);
    m.wr8(base + psp::TAIL + 1 + uint32_t(count), '\r');
}

}  // namespace

uint16_t Dos::exec(Cpu& c, const ExecParams& p) {
    LoadPlan plan;
    std::string host;
    uint16_t parent = current_psp;
    uint16_t env_source = p.env_segment ? p.env_segment : m.rd16(RealAddr{parent, psp::ENVIRONMENT});
    std::vector<uint8_t> vars;
    if (uint16_t e = environment_vars(m, env_source, vars)) return e;
    if (uint16_t e = load_program(*this, p.path, parent, vars, plan, host)) return e;
    uint16_t child = plan.psp;
    uint32_t base = uint32_t(child) << 4;

    // Command tail and file control blocks.
    uint8_t count = p.tail.empty() ? 0 : p.tail[0];
    count = uint8_t(std::min<size_t>(count, p.tail.size() > 1 ? p.tail.size() - 1 : 0));
    write_tail(m, child, p.tail.data() + 1, count);
    for (int i = 0; i < 16; ++i) m.wr8(base + psp::FCB1 + i, p.fcb1[i]);
    for (int i = 0; i < 16; ++i) m.wr8(base + psp::FCB2 + i, p.fcb2[i]);

    // Handles: every inheritable handle of the parent.
    RealAddr pj = jft_address(parent);
    uint16_t pn = jft_size(parent);
    for (uint16_t h = 0; h < pn && h < psp::DEFAULT_JFT_SIZE; ++h) {
        uint8_t e = m.rd8(pj.linear() + h);
        if (e == 0xFF || e >= sft.size() || !sft[e].file || (sft[e].open_mode & 0x80)) continue;
        m.wr8(base + psp::JFT + h, e);
        ++sft[e].refs;
        sft_sync(e);
    }

    // The parent resumes at the return address of this call.
    RealAddr frame{c.ss, c.sp};
    RealAddr ret = m.rdfar(frame);
    m.wrfar(RealAddr{child, psp::TERMINATE}, ret);
    m.set_vector(0x22, ret);
    m.wrfar(RealAddr{parent, psp::SAVED_STACK}, RealAddr{c.ss, c.sp});
    parents_[child] = Saved{c, dta};
    program_paths[child] = host;

    current_psp = child;
    dta = {child, 0x80};
    Cpu r = plan.regs;
    r.set_al(fcb_drive_check(*this, p.fcb1[0]));
    r.set_ah(fcb_drive_check(*this, p.fcb2[0]));
    r.transferred = true;
    c = r;
    return 0;
}

void Dos::terminate(Cpu& c, uint8_t code, uint8_t type, int keep_paragraphs) {
    uint16_t p = current_psp;
    uint16_t parent = m.rd16(RealAddr{p, psp::PARENT});
    RealAddr terminate_at = m.rdfar(RealAddr{p, psp::TERMINATE});
    con.flush();
    if (p == root_psp || parent == 0 || terminate_at == Machine::trap_address(0x22)) {
        // The first program ended by a critical error's abort is no success
        // of its own, whatever its return code.
        m.stop(Machine::Stop::Exit, type == TERMINATED_BY_CRITICAL_ERROR ? EXIT_CRITICAL_ABORT : code);
        return;
    }
    m.set_vector(0x22, terminate_at);
    m.set_vector(0x23, m.rdfar(RealAddr{p, psp::CTRL_C}));
    m.set_vector(0x24, m.rdfar(RealAddr{p, psp::CRITICAL}));
    if (keep_paragraphs < 0) {
        RealAddr jft = jft_address(p);
        uint16_t n = jft_size(p);
        for (uint16_t h = 0; h < n; ++h) {
            uint8_t e = m.rd8(jft.linear() + h);
            if (e != 0xFF && e < sft.size() && sft[e].file) sft_release(e);
            m.wr8(jft.linear() + h, 0xFF);
        }
        mcb_free_owned_by(p);
    } else {
        // Resident: the program keeps its handles and memory, cut to the
        // size it asked for (at least its prefix).
        uint16_t largest;
        mcb_resize(p, uint16_t(std::max(keep_paragraphs, 6)), largest);
    }
    return_code = uint16_t(type << 8 | code);
    ctrl_c_returns.erase(std::remove_if(ctrl_c_returns.begin(), ctrl_c_returns.end(),
                                        [p](const CtrlCReturn& r) { return r.psp == p; }),
                         ctrl_c_returns.end());
    current_psp = parent;

    auto it = parents_.find(p);
    Cpu r = c;
    dta = {parent, 0x80};
    if (it != parents_.end()) {
        r = it->second.regs;
        dta = it->second.dta;
        parents_.erase(it);
    }
    program_paths.erase(p);
    // The parent's INT 21h frame of its EXEC call is where its stack was saved.
    RealAddr stack = m.rdfar(RealAddr{parent, psp::SAVED_STACK});
    r.ss = stack.seg;
    r.sp = stack.off;
    m.pop16(r);
    m.pop16(r);
    r.flags = m.pop16(r) & ~FL_CF;
    r.cs = terminate_at.seg;
    r.ip = terminate_at.off;
    r.transferred = true;
    c = r;
}

bool Dos::start_first_program(const std::string& dos_path, const std::string& tail,
                              const std::vector<std::string>& env, std::string& error) {
    std::vector<uint8_t> vars;
    for (const std::string& e : env) {
        vars.insert(vars.end(), e.begin(), e.end());
        vars.push_back(0);
    }
    vars.push_back(0);
    if (vars.size() == 1) vars.push_back(0);
    // EXEC copies at most this much of a parent's environment: a larger one
    // would make every program the first one starts fail.
    if (vars.size() > MAX_ENVIRONMENT) {
        error = "--env: the environment is larger than " + std::to_string(MAX_ENVIRONMENT) + " bytes";
        return false;
    }
    LoadPlan plan;
    std::string host;
    if (uint16_t e = load_program(*this, dos_path, 0, vars, plan, host)) {
        error = "cannot load " + dos_path + " (DOS error " + std::to_string(e) + ")";
        return false;
    }
    uint16_t seg = plan.psp;
    uint32_t base = uint32_t(seg) << 4;
    m.wrfar(RealAddr{seg, psp::TERMINATE}, Machine::trap_address(0x22));
    // Standard handles: CON as input, output and error, then AUX and PRN.
    const uint8_t handles[] = {1, 1, 1, 0, 2};
    for (int h = 0; h < 5; ++h) {
        m.wr8(base + psp::JFT + h, handles[h]);
        ++sft[handles[h]].refs;
    }
    for (uint16_t i = 0; i < 3; ++i) sft_sync(i);
    write_tail(m, seg, reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
    // The two control blocks from the tail, as a command interpreter parses them.
    RealAddr text{seg, psp::TAIL + 1};
    plan.regs.set_al(parse_fcb_name(text, {seg, psp::FCB1}, 1) == 0xFF ? 0xFF : 0);
    plan.regs.set_ah(parse_fcb_name(text, {seg, psp::FCB2}, 1) == 0xFF ? 0xFF : 0);
    current_psp = root_psp = seg;
    dta = {seg, 0x80};
    program_paths[seg] = host;
    m.write_cpu(plan.regs);
    return true;
}

void Dos::exec_service(Cpu& c) {
    // Read one byte more than a path may hold: a longer one is refused, never
    // cut down to the name of some other program.
    std::string path = m.read_asciiz(RealAddr{c.ds, c.dx()}, MAX_EXEC_PATH + 1);
    if (path.size() > MAX_EXEC_PATH) return c.fail(err::PATH_NOT_FOUND);
    ExecParams p;
    p.path = path;
    RealAddr block{c.es, c.bx()};
    p.env_segment = m.rd16(block);
    RealAddr tail = m.rdfar(RealAddr{c.es, uint16_t(c.bx() + 2)});
    uint8_t count = std::min<uint8_t>(m.rd8(tail), 126);
    p.tail.push_back(count);
    for (uint8_t i = 0; i < count; ++i) p.tail.push_back(m.rd8(RealAddr{tail.seg, uint16_t(tail.off + 1 + i)}));
    p.tail.push_back('\r');
    RealAddr f1 = m.rdfar(RealAddr{c.es, uint16_t(c.bx() + 6)});
    RealAddr f2 = m.rdfar(RealAddr{c.es, uint16_t(c.bx() + 10)});
    for (int i = 0; i < 16; ++i) {
        p.fcb1[i] = m.rd8(RealAddr{f1.seg, uint16_t(f1.off + i)});
        p.fcb2[i] = m.rd8(RealAddr{f2.seg, uint16_t(f2.off + i)});
    }
    if (uint16_t e = exec(c, p)) c.fail(e);
}

void register_process_services(Dos& dos) {
    Machine& m = dos.m;
    dos.on(0x00, [&dos](Cpu& c) { dos.terminate(c, 0, 0); });
    dos.on(0x31, [&dos](Cpu& c) { dos.terminate(c, c.al(), 3, c.dx()); });
    // INT 27h: stay resident with DX bytes of the program segment.
    m.set_service(0x27, [&dos](Cpu& c) { dos.terminate(c, 0, 3, (c.dx() + 15) / 16); });
    dos.on(0x4C, [&dos](Cpu& c) { dos.terminate(c, c.al(), 0); });
    // A divide error: the message on the console itself (not a redirected
    // standard output), then the program is aborted with return code 0.
    m.set_service(0x00, [&dos](Cpu& c) {
        for (char ch : std::string("Divide overflow\r\n")) dos.console_put(uint8_t(ch));
        dos.terminate(c, 0, 1);
    });
    dos.on(0x4D, [&dos](Cpu& c) {
        c.set_ax(dos.return_code);
        dos.return_code = 0;   // DOS answers the code once
        c.ok();
    });
    dos.on(0x4B, [&dos](Cpu& c) {
        if (c.al() != 0x00) return c.fail(err::INVALID_FUNCTION);
        dos.exec_service(c);
    });
    m.set_service(TRAP_CPM_ENTRY, [&dos](Cpu& c) { cpm_call(dos, c); });
    dos.on(0x50, [&dos](Cpu& c) { dos.current_psp = c.bx(); });
    dos.on(0x51, [&dos](Cpu& c) { c.set_bx(dos.current_psp); });
    dos.on(0x62, [&dos](Cpu& c) { c.set_bx(dos.current_psp); });
}
