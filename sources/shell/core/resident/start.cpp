// Start-up of the resident part, in code the shell does not keep once it
// has run: which file the shell came from, and where its transient part
// goes. When the file is known and holds this shell, the transient part is
// read from it into the top of conventional memory and the shell keeps
// only its resident part; otherwise the shell stays whole, as DOS loaded it.
#include "core/transient.h"
#include "dos.h"
#include "farmem.h"
#include "psp.h"

extern "C" char __resident_end[], __resident_image_end[];

namespace {

constexpr uint16_t ENVIRONMENT_LIMIT = 0x8000;
constexpr uint16_t NO_FILE = 0xFFFF;

uint16_t paragraphs_of(const char* end) { return uint16_t(uint16_t(reinterpret_cast<uintptr_t>(end)) >> 4); }

uint16_t transient_paragraphs() { return uint16_t((resident.header.memory_end - TRANSIENT_ORIGIN) >> 4); }

// A text of the environment at `at`, into the shell's path when it fits.
bool take_path(uint16_t env, uint16_t at) {
    for (uint16_t i = 0; i < SHELL_PATH_SIZE; ++i) {
        char c = char(peek8(env, uint16_t(at + i)));
        resident.path[i] = c;
        if (!c) return i > 0;
    }
    resident.path[0] = 0;
    return false;
}

// The program path DOS puts after the environment's strings, or COMSPEC.
bool learn_own_file(uint16_t psp) {
    uint16_t env = peek16(psp, offsetof(ProgramPrefix, environment));
    if (!env) return false;
    uint16_t end = 0;
    while (end < ENVIRONMENT_LIMIT && (peek8(env, end) || peek8(env, uint16_t(end + 1)))) ++end;
    if (end >= ENVIRONMENT_LIMIT) return false;
    if (peek16(env, uint16_t(end + 2)) >= 1 && take_path(env, uint16_t(end + 4))) return true;
    static const char comspec[] = "COMSPEC=";
    for (uint16_t at = 0; at < end;) {
        uint16_t i = 0;
        while (i < 8 && peek8(env, uint16_t(at + i)) == uint8_t(comspec[i])) ++i;
        if (i == 8) return take_path(env, uint16_t(at + 8));
        while (peek8(env, at)) ++at;
        ++at;
    }
    return false;
}

uint16_t open_shell_file() {
    Regs r;
    initregs(r);
    r.ax = 0x716c;
    r.bx = 0x0040;   // read, deny none
    r.dx = 0x0001;   // open an existing file
    r.si = offset_of(resident.path);
    DosResult f = dos_call(r);
    if (!f.ok && f.value == 0x7100) {
        initregs(r);
        r.ax = 0x3d40;
        r.dx = offset_of(resident.path);
        f = dos_call(r);
    }
    return f.ok ? f.value : NO_FILE;
}

// count bytes at the transient part's offset in the file, to segment:offset.
bool read_transient(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    Regs r;
    initregs(r);
    r.ax = 0x4200;
    r.bx = handle;
    r.cx = uint16_t(resident.file_offset >> 16);
    r.dx = uint16_t(resident.file_offset);
    if (!dos_call(r).ok) return false;
    DosResult read = dos_transfer(DOS_READ, handle, segment, offset, count);
    return read.ok && read.value == count;
}

// Whether the file holds this shell: its transient part's header is the
// one DOS loaded.
bool file_holds_shell(uint16_t handle) {
    transient_header h;
    return read_transient(handle, own_segment(), offset_of(&h), sizeof h) &&
           __builtin_memcmp(&h, &resident.header, sizeof h) == 0;
}

void resize_own_block(uint16_t psp, uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ah = 0x4a;
    r.es = psp;
    r.bx = paragraphs;
    intcall(0x21, &r, nullptr);
}

}  // namespace

// Gives the transient part's segment.
extern "C" uint16_t place_transient() {
    uint16_t psp = own_segment();
    uint16_t loaded = uint16_t(psp + paragraphs_of(__resident_image_end) - TRANSIENT_ORIGIN / 16);
    far_read(&resident.header, loaded, TRANSIENT_ORIGIN, sizeof resident.header);
    resident.file_offset = uint16_t(reinterpret_cast<uintptr_t>(__resident_image_end)) - 0x100u;
    uint16_t top = peek16(psp, offsetof(ProgramPrefix, memory_end));
    uint16_t needed = transient_paragraphs();

    // At the top, above everything DOS loaded, when the file holds this shell.
    uint16_t at = uint16_t(top - needed - TRANSIENT_ORIGIN / 16);
    bool room = top > needed &&
                uint32_t(at) + TRANSIENT_ORIGIN / 16 >= uint32_t(psp) + paragraphs_of(__resident_image_end);
    uint16_t f = learn_own_file(psp) ? open_shell_file() : NO_FILE;
    bool holds = f != NO_FILE && file_holds_shell(f);
    bool split = holds && room &&
                 read_transient(f, at, TRANSIENT_ORIGIN, uint16_t(resident.header.image_end - TRANSIENT_ORIGIN));
    if (f != NO_FILE) dos_close(f);
    if (!holds) resident.path[0] = 0;
    if (split) {
        resident.transient = at;
        resize_own_block(psp, paragraphs_of(__resident_end));
        return at;
    }
    resident.whole = 1;
    resident.transient = loaded;
    uint16_t whole = uint16_t(loaded - psp + (resident.header.memory_end >> 4));
    if (uint32_t(psp) + whole > top) {
        dos_print_dollar("not enough memory for the shell\r\n$");
        dos_exit(8);
    }
    resize_own_block(psp, whole);
    return loaded;
}
