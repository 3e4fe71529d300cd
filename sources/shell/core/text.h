// Small text helpers used throughout the shell.
#pragma once
#include <stdint.h>

char* copy_text(char* dst, const char* src);      // copies with the NUL; gives dst's NUL
char* text_end(const char* s);                    // the position of s's NUL
uint16_t text_length(const char* s);
void append_path(char* dir, const char* name);    // dir, a backslash unless needed not, name
uint16_t lower_text(char* s);                     // A-Z to a-z in place; gives the length
// The position of the first c among the n characters of text, or n: one
// string instruction, a step per character.
inline uint16_t find_char(const char* text, uint16_t n, char c) {
    if (!n) return 0;
    uint32_t di = uint16_t(reinterpret_cast<uintptr_t>(text)), cx = n;
    bool found;
    asm("repne scasb" : "+D"(di), "+c"(cx), "=@ccz"(found) : "a"(c), "m"(*(const char(*)[0x10000])text));
    return found ? uint16_t(n - cx - 1) : n;
}
inline char upper_char(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
inline char lower_char(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
