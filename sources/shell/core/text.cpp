// Small text helpers used throughout the shell.
#include "text.h"

char* copy_text(char* dst, const char* src) {
    while ((*dst = *src) != 0) {
        ++dst;
        ++src;
    }
    return dst;
}

char* text_end(const char* s) {
    while (*s) ++s;
    return const_cast<char*>(s);
}

uint16_t text_length(const char* s) { return uint16_t(text_end(s) - s); }

void append_path(char* dir, const char* name) {
    char* end = text_end(dir);
    if (end != dir && end[-1] != '\\') *end++ = '\\';
    copy_text(end, name);
}

uint16_t lower_text(char* s) {
    char* p = s;
    for (; *p; ++p) *p = lower_char(*p);
    return uint16_t(p - s);
}
