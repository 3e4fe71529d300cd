// keldo-pc: runs a DOS program (or boots a disk image) on an emulated PC.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include "bios/bios.h"
#include "machine/clock.h"
#include "bios/console.h"
#include "dos/dos.h"
#include "disks/boot.h"
#include "dos/drives.h"
#include "machine/elf_symbols.h"
#include "machine/machine.h"
#include "options.h"
#include "terminal/terminal.h"

namespace {

// The ELF file beside a program file: the same name with .elf (or .ELF).
std::string elf_beside(const std::string& host_program) {
    size_t dot = host_program.find_last_of('.');
    size_t slash = host_program.find_last_of('/');
    std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                           ? host_program
                           : host_program.substr(0, dot);
    for (const char* ext : {".elf", ".ELF"}) {
        std::string path = stem + ext;
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return "";
}

// Conventional memory as it is at exit, for a look at what the programs
// left there (their data, how deep their stacks went).
void dump_memory(const Machine& m, std::ofstream& f, const std::string& file) {
    std::vector<uint8_t> bytes(uint32_t(layout::MEMORY_TOP) * 16);
    m.read(0, bytes.data(), bytes.size());
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) std::fprintf(stderr, "keldo-pc: cannot write %s\n", file.c_str());
}

// A file written at exit is opened at start, so that a place it cannot go
// is refused before anything runs.
bool open_output(std::ofstream& f, const std::string& file, const char* what) {
    if (file.empty()) return true;
    f.open(file, std::ios::binary | std::ios::trunc);
    if (!f) std::fprintf(stderr, "keldo-pc: cannot write %s %s\n", what, file.c_str());
    return bool(f);
}

int run(const Options& o) {
    Machine m;
    Screen screen(m, o.rows);
    Console con(m, screen);
    Clock clock;
    if (o.clock_given) clock.start_at(o.clock, &m.instructions_ref());
    else clock.start_at_host_time();
    if (!o.keys.empty() && !con.open_keys(o.keys)) {
        std::fprintf(stderr, "keldo-pc: cannot open key file %s\n", o.keys.c_str());
        return 1;
    }
    std::ofstream screen_out, memory_out;
    if (!open_output(screen_out, o.screen_file, "screen file") ||
        !open_output(memory_out, o.memory_file, "memory dump"))
        return 1;
    Bios bios(m, screen, con, clock);
    bios.init_data_area();
    bios.install(!o.boot.empty());
    if (o.max_instructions) m.set_instruction_limit(o.max_instructions);
    for (const RealAddr& a : o.trace_jumps) m.trace_jump(a);
    // At a terminal: the screen shown there, and the keys typed there
    // unless a key file gives them.
    Terminal terminal(screen, o.keys.empty() && isatty(0), isatty(1));
    con.use_terminal(&terminal);

    Dos dos(m, con, screen, clock);
    std::string error;
    if (!o.boot.empty()) {
        if (!start_boot(m, o.boot, error)) {
            std::fprintf(stderr, "keldo-pc: %s\n", error.c_str());
            return 1;
        }
    } else {
        if (!configure_drives(dos, o, error)) {
            std::fprintf(stderr, "keldo-pc: %s\n", error.c_str());
            return 1;
        }
        dos.install();
        dos.country = o.country;
        dos.line_input.history_on = con.interactive() && !o.no_history;
        // A fault in a program's own segment is named after its function.
        m.set_symbolizer([&dos](const Cpu& c) {
            auto it = dos.program_paths.find(dos.current_psp);
            if (it == dos.program_paths.end() || c.cs != dos.current_psp) return std::string();
            std::string elf = elf_beside(it->second);
            std::string f = elf.empty() ? elf : elf_function_at(elf, c.ip);
            return f.empty() ? f : f + " (" + elf + ")";
        });
        if (!dos.start_first_program(o.program, o.tail, o.env, error)) {
            std::fprintf(stderr, "keldo-pc: %s\n", error.c_str());
            return 1;
        }
    }

    Machine::Stop why = m.run();
    con.flush();
    terminal.finish();
    if (!m.stop_message().empty()) std::fprintf(stderr, "%s\n", m.stop_message().c_str());
    if (why == Machine::Stop::Halted && o.boot.empty()) {
        std::fprintf(stderr, "keldo-pc: the CPU halted with interrupts disabled\n%s",
                     m.register_dump(m.read_cpu()).c_str());
    }
    if (screen_out.is_open()) screen_out << screen.dump();
    if (memory_out.is_open()) dump_memory(m, memory_out, o.memory_file);
    if (o.count_instructions) std::fprintf(stderr, "instructions: %llu\n", (unsigned long long)m.instructions());
    switch (why) {
    case Machine::Stop::Halted: return o.boot.empty() ? 2 : 0;
    default: return m.exit_status();
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) {
        std::fprintf(stderr, "keldo-pc: %s\n%s", error.c_str(), usage_text());
        return 1;
    }
    if (o.help) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    if (o.program.empty() && o.boot.empty() && !use_installed_shell(o, error)) {
        std::fprintf(stderr, "keldo-pc: %s\n%s", error.c_str(), usage_text());
        return 1;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keldo-pc: %s\n", e.what());
        return 1;
    }
}
