// DOS services only the shell uses.
#include "dos_calls.h"
#include "farmem.h"
#include "shell.h"
#include "transient.h"

char dos_switch_char() {
    Regs r;
    initregs(r);
    r.ax = 0x3700;
    intcall(0x21, &r, &r);
    return r.al == 0xFF ? '/' : char(r.dl);
}

uint8_t dos_select_drive(uint8_t drive) {
    Regs r;
    initregs(r);
    r.ah = 0x0e;
    r.dl = drive;
    intcall(0x21, &r, &r);
    return r.al;
}

uint8_t dos_current_drive() {
    Regs r;
    initregs(r);
    r.ah = 0x19;
    intcall(0x21, &r, &r);
    return r.al;
}

namespace {

constexpr uint16_t FIRST_FIT = 0, LAST_FIT = 2;

void dos_set_strategy(uint16_t strategy) {
    Regs r;
    initregs(r);
    r.ax = 0x5801;
    r.bx = strategy;
    intcall(0x21, &r, nullptr);
}

extern "C" char __transient_end[];

// This part's memory: from offset 100h of its segment to its end.
uint16_t own_memory() { return uint16_t(own_segment() + 0x10); }
uint16_t own_paragraphs() { return uint16_t((uint16_t(reinterpret_cast<uintptr_t>(__transient_end)) - 0x100) >> 4); }

// The block and its control block against this part's memory.
bool overlaps_own_memory(uint16_t segment, uint16_t paragraphs) {
    uint32_t start = own_memory(), end = start + own_paragraphs();
    return uint32_t(segment) - 1 < end && uint32_t(segment) + paragraphs > start;
}

// 48h by the strategy given, whatever strategy a program left.
DosResult allocate_by(uint16_t strategy, uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ax = 0x5800;
    intcall(0x21, &r, &r);
    uint16_t before = r.ax;
    dos_set_strategy(strategy);
    initregs(r);
    r.ah = 0x48;
    r.bx = paragraphs;
    DosResult block = dos_call(r);
    dos_set_strategy(before);
    return block;
}

uint16_t resident_word(uint16_t at) { return peek16(psp_segment, uint16_t(offset_of(&resident) + at)); }
void set_resident_word(uint16_t at, uint16_t v) { poke16(psp_segment, uint16_t(offset_of(&resident) + at), v); }

}  // namespace

void hold_own_memory() {
    if (peek8(psp_segment, uint16_t(offset_of(&resident) + R_WHOLE)) || resident_word(R_HELD)) return;
    // Last fit gives this part's own place when that is free.
    DosResult block = allocate_by(LAST_FIT, own_paragraphs());
    if (!block.ok) return;
    if (block.value == own_memory()) set_resident_word(R_HELD, block.value);
    else dos_free(block.value);
}

void release_own_memory() {
    uint16_t held = resident_word(R_HELD);
    if (!held) return;
    set_resident_word(R_HELD, 0);
    dos_free(held);
}

// By first fit, so that the block lies low, away from the transient part at
// the top, whose memory is held meanwhile; never over it.
DosResult dos_allocate(uint16_t paragraphs) {
    hold_own_memory();
    DosResult block = allocate_by(FIRST_FIT, paragraphs);
    if (block.ok && overlaps_own_memory(block.value, paragraphs)) {
        dos_free(block.value);
        return {false, 8};
    }
    return block;
}

DosResult dos_free(uint16_t segment) {
    Regs r;
    initregs(r);
    r.ah = 0x49;
    r.es = segment;
    return dos_call(r);
}

void dos_set_psp(uint16_t segment) {
    Regs r;
    initregs(r);
    r.ah = 0x50;
    r.bx = segment;
    intcall(0x21, &r, nullptr);
}

void dos_set_dta(const void* area) {
    Regs r;
    initregs(r);
    r.ah = 0x1a;
    r.dx = offset_of(area);
    intcall(0x21, &r, nullptr);
}

void dos_buffered_input(uint8_t* buffer) {
    Regs r;
    initregs(r);
    r.ah = 0x0a;
    r.dx = offset_of(buffer);
    intcall(0x21, &r, nullptr);
}

uint8_t dos_flush_and_read_key() {
    Regs r;
    initregs(r);
    r.ax = 0x0c01;
    intcall(0x21, &r, &r);
    return r.al;
}

DosResult dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position) {
    Regs r;
    initregs(r);
    r.ah = 0x42;
    r.al = whence;
    r.bx = handle;
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    DosResult res = dos_call(r);
    if (position) *position = uint32_t(r.dx) << 16 | r.ax;
    return res;
}

DosResult dos_duplicate(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x45;
    r.bx = handle;
    return dos_call(r);
}

DosResult dos_force_duplicate(uint16_t handle, uint16_t onto) {
    Regs r;
    initregs(r);
    r.ah = 0x46;
    r.bx = handle;
    r.cx = onto;
    return dos_call(r);
}

DosResult dos_commit(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x68;
    r.bx = handle;
    return dos_call(r);
}

DosResult dos_find_first(const char* pattern, uint8_t allowed, uint8_t required, void* record) {
    Regs r;
    initregs(r);
    r.ax = 0x714e;
    r.cl = allowed;
    r.ch = required;
    r.si = DOS_TIME_FORMAT;
    r.dx = offset_of(pattern);
    r.di = offset_of(record);
    return dos_call(r);
}

DosResult dos_find_next(uint16_t search, void* record) {
    Regs r;
    initregs(r);
    r.ax = 0x714f;
    r.bx = search;
    r.si = DOS_TIME_FORMAT;
    r.di = offset_of(record);
    return dos_call(r);
}

DosResult dos_find_close(uint16_t search) {
    Regs r;
    initregs(r);
    r.ax = 0x71a1;
    r.bx = search;
    return dos_call(r);
}

DosResult dos_full_path(const char* path, char* out) {
    Regs r;
    initregs(r);
    r.ax = 0x7160;
    r.cx = 0x0000;
    r.si = offset_of(path);
    r.di = offset_of(out);
    return dos_call(r);
}

DosResult dos_current_directory(uint8_t drive, char* out) {
    Regs r;
    initregs(r);
    r.ax = 0x7147;
    r.dl = drive;
    r.si = offset_of(out);
    return dos_call(r);
}

DosResult dos_current_directory_short(uint8_t drive, char* out) {
    Regs r;
    initregs(r);
    r.ah = 0x47;
    r.dl = drive;
    r.si = offset_of(out);
    return dos_call(r);
}

DosResult dos_open_create(const char* name, uint16_t mode, uint16_t attributes, uint16_t action) {
    Regs r;
    initregs(r);
    r.ax = 0x716c;
    r.bx = mode;
    r.cx = attributes;
    r.dx = action;
    r.si = offset_of(name);
    return dos_call(r);
}

DosResult dos_delete_file(const char* name) {
    Regs r;
    initregs(r);
    r.ax = 0x7141;
    r.cx = 0x0006;   // hidden and system entries too
    r.si = 0;        // no wildcards
    r.dx = offset_of(name);
    return dos_call(r);
}

DosResult dos_create_temp(char* path, uint16_t attributes) {
    Regs r;
    initregs(r);
    r.ah = 0x5a;
    r.cx = attributes;
    r.dx = offset_of(path);
    return dos_call(r);
}

uint16_t dos_return_code() {
    Regs r;
    initregs(r);
    r.ah = 0x4d;
    intcall(0x21, &r, &r);
    return r.ax;
}

const char* dos_parse_file_name(const char* text, void* fcb) {
    Regs r;
    initregs(r);
    r.ax = 0x2901;
    r.si = offset_of(text);
    r.di = offset_of(fcb);
    intcall(0x21, &r, &r);
    return reinterpret_cast<const char*>(uintptr_t(r.si));
}
