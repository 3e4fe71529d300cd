// Start-up of the resident part, in code the shell does not keep: which file
// the shell came from, and where its transient part goes. When the file is
// known and holds this shell, the transient part is read from it into the
// top of conventional memory and the shell keeps only its resident part;
// otherwise the shell stays whole, as DOS loaded it.
#include "farmem.h"
#include "psp.h"
#include "resident.h"

#define START_CODE __attribute__((section(".init.text")))

extern "C" char __resident_end[], __resident_image_end[];

namespace {

constexpr uint16_t ENVIRONMENT_LIMIT = 0x8000;

START_CODE uint16_t paragraphs_of(const char* end) { return uint16_t(uint16_t(reinterpret_cast<uintptr_t>(end)) >> 4); }

// A text of the environment at `at`, into the shell's path when it fits.
START_CODE bool take_path(uint16_t env, uint16_t at) {
    for (uint16_t i = 0; i < SHELL_PATH_SIZE; ++i) {
        char c = char(peek8(env, uint16_t(at + i)));
        resident.path[i] = c;
        if (!c) return i > 0;
    }
    resident.path[0] = 0;
    return false;
}

// The program path DOS puts after the environment's strings, or COMSPEC.
START_CODE bool learn_own_file(uint16_t psp) {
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

// Whether the file holds this shell: the header of its transient part is
// the one DOS loaded.
START_CODE bool file_holds_shell(uint16_t handle, uint16_t loaded) {
    transient_header h;
    if (!read_shell_file(handle, resident.file_offset, own_segment(), offset_of(&h), sizeof h)) return false;
    return far_equal(own_segment(), offset_of(&h), loaded, TRANSIENT_ORIGIN, sizeof h);
}

START_CODE void resize_own_block(uint16_t psp, uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ah = 0x4a;
    r.es = psp;
    r.bx = paragraphs;
    intcall(0x21, &r, nullptr);
}

}  // namespace

// Gives the transient part's segment.
extern "C" START_CODE uint16_t place_transient() {
    uint16_t psp = own_segment();
    uint16_t loaded = uint16_t(psp + paragraphs_of(__resident_image_end) - TRANSIENT_ORIGIN / 16);
    far_read(&resident.header, loaded, TRANSIENT_ORIGIN, sizeof resident.header);
    resident.exec_stack = offset_of(exec_stack_top);
    resident.file_offset = uint16_t(reinterpret_cast<uintptr_t>(__resident_image_end)) - 0x100u;
    uint16_t top = peek16(psp, offsetof(ProgramPrefix, memory_end));
    uint16_t needed = transient_paragraphs();
    uint16_t image = uint16_t(resident.header.image_end - TRANSIENT_ORIGIN);

    // At the top, above everything DOS loaded, when the file holds this shell.
    uint16_t at = uint16_t(top - needed - TRANSIENT_ORIGIN / 16);
    bool room = top > needed && uint32_t(at) + TRANSIENT_ORIGIN / 16 >= uint32_t(psp) + paragraphs_of(__resident_image_end);
    uint16_t f = learn_own_file(psp) ? open_shell_file() : 0xFFFF;
    bool holds = f != 0xFFFF && file_holds_shell(f, loaded);
    bool split = holds && room && read_shell_file(f, resident.file_offset, at, TRANSIENT_ORIGIN, image);
    if (f != 0xFFFF) close_file(f);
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
        bios_print("not enough memory for the shell\r\n");
        dos_exit(8);
    }
    resize_own_block(psp, whole);
    return loaded;
}
