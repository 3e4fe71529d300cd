// Small helpers shared by the test programs: text to standard output, the
// command tail, and typed lines through DOS's buffered input.
#pragma once
#include <stdint.h>
#include "dos.h"
#include "farmem.h"
#include "psp.h"

inline void out(const char* s, uint16_t n) { dos_write(1, s, n); }

inline void out(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    out(s, n);
}

inline void out_number(int32_t v) {
    char b[12];
    int i = 11;
    b[i] = 0;
    uint32_t u = v < 0 ? uint32_t(-v) : uint32_t(v);
    do {
        b[--i] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) b[--i] = '-';
    out(b + i);
}

// The command tail, NUL-terminated into tail (128 bytes); gives its count.
inline uint8_t command_tail(char* tail) {
    uint8_t n = peek8(own_segment(), offsetof(ProgramPrefix, tail_length));
    if (n > sizeof ProgramPrefix::tail) n = sizeof ProgramPrefix::tail;
    far_read(tail, own_segment(), offsetof(ProgramPrefix, tail), n);
    tail[n] = 0;
    return n;
}

// The hexadecimal number at text[i] up to the first blank or the end;
// i is left at that blank.
inline uint16_t hex_word(const char* text, uint8_t& i) {
    uint16_t v = 0;
    for (; text[i] && text[i] != ' ' && text[i] != ':'; ++i) {
        char c = text[i];
        if (c >= 'a') c = char(c - 32);
        v = uint16_t(v * 16 + (c <= '9' ? c - '0' : c - 'A' + 10));
    }
    return v;
}

// A place in the command interpreter that is this program's parent, from
// the command tail at i: OFFSET, in the parent's own segment, or
// POINTER:OFFSET, in the segment that the word at POINTER of the parent's
// segment names (its commands' part, which lies apart from its prefix).
inline uint16_t parent_place(const char* text, uint8_t& i, uint16_t& offset) {
    uint16_t parent = peek16(own_segment(), offsetof(ProgramPrefix, parent));
    offset = hex_word(text, i);
    if (text[i] != ':') return parent;
    ++i;
    uint16_t segment = peek16(parent, offset);
    offset = hex_word(text, i);
    return segment;
}

// The place the command tail begins with, after its blanks, as
// parent_place reads it; i is left behind it.
inline uint16_t place_in_tail(char* tail, uint8_t& i, uint16_t& offset) {
    command_tail(tail);
    i = 0;
    while (tail[i] == ' ') ++i;
    return parent_place(tail, i, offset);
}

// One typed line (AH=0Ah) into input (258 bytes): its characters from
// input + 2; gives their count, 0 for an empty line. DOS ends the echo
// with CR LF.
inline uint8_t read_typed_line(uint8_t* input) {
    input[0] = 255;
    Regs r;
    initregs(r);
    r.ah = 0x0a;
    r.dx = offset_of(input);
    intcall(0x21, &r, nullptr);
    return input[1];
}
