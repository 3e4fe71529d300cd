// The text formatter: %c, %s and %d directives with widths, zero fill and
// thousands grouping, and the 32-bit arithmetic that numbers rest on.
#include <stdarg.h>
#include "output.h"
#include "../core/text.h"

namespace {

constexpr uint8_t FMT_LONG = 1, FMT_ZERO = 2, FMT_GROUP = 4;


// Digits and grouping commas of value, most significant first, into text;
// gives the count. Ten digits and three commas at most.
uint16_t number_text(uint32_t value, bool group, char* text) {
    char reversed[13];
    uint16_t n = 0, digits = 0;
    do {
        uint16_t digit;
        divide32(value, 10, digit);
        if (group && digits && digits % 3 == 0) reversed[n++] = ',';
        reversed[n++] = char('0' + digit);
        ++digits;
    } while (value);
    for (uint16_t i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
    return n;
}

// The field is exactly width wide, the number right-aligned in it. A number
// too long for its field drops its grouping commas first; if its digits alone
// are still too long they run leftwards over the text before the field, so
// the field still ends where its width puts it. They never run before the
// start of the buffer: there the leading digits that find no room are lost
// (a field too narrow at the very start keeps only its last width digits).
// A width of 0 gives the number as it is long.
char* format_number(uint32_t value, uint8_t flags, uint16_t width, char* out, char* buffer) {
    char text[13];
    uint16_t n = number_text(value, flags & FMT_GROUP, text);
    if (width && n > width && (flags & FMT_GROUP)) n = number_text(value, false, text);
    if (width == 0) width = n;
    char* end = out + width;
    if (n <= width) {
        for (char* p = out; p < end - n; ++p) *p = (flags & FMT_ZERO) ? '0' : ' ';
    }
    char* p = end;
    for (uint16_t i = n; i > 0 && p > buffer; --i) *--p = text[i - 1];
    return end;
}

}  // namespace

char* vformat_text(char* out, const char* fmt, va_list args, uint16_t* consumed) {
    char* o = out;
    uint16_t used = 0;
    for (;;) {
        char c = *fmt++;
        if (c != '%') {
            *o++ = c;
            if (!c) break;
            continue;
        }
        uint8_t flags = 0;
        uint16_t width = 0;
        char conv;
        for (;;) {
            conv = lower_char(*fmt);
            if (!conv) break;
            ++fmt;
            if (conv == 'l') flags |= FMT_LONG;
            else if (conv == 'z') flags |= FMT_ZERO;
            else if (conv == ',') flags |= FMT_GROUP;
            else if (conv >= '0' && conv <= '9') width = uint16_t(width * 10 + (conv - '0'));
            else break;
        }
        if (!conv) {   // the format ended inside a directive
            *o = 0;
            break;
        }
        if (conv == '%') {
            *o++ = '%';
        } else if (conv == 'd') {
            const void* arg = va_arg(args, const void*);
            ++used;
            uint32_t value = (flags & FMT_LONG) ? *static_cast<const uint32_t*>(arg)
                                                 : *static_cast<const uint16_t*>(arg);
            o = format_number(value, flags, width, o, out);
        } else if (conv == 'c') {
            const char* arg = va_arg(args, const char*);
            ++used;
            *o++ = *arg;
            for (uint16_t i = 1; i < width; ++i) *o++ = ' ';
        } else if (conv == 's') {
            const char* arg = va_arg(args, const char*);
            ++used;
            if (width == 0) {
                while (*arg) *o++ = *arg++;
            } else {
                for (uint16_t i = 0; i < width; ++i) *o++ = *arg ? *arg++ : ' ';
            }
        }
        // Any other conversion letter vanishes and takes no argument.
    }
    if (consumed) *consumed = used;
    return out;
}

char* format_text(char* out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat_text(out, fmt, args, nullptr);
    va_end(args);
    return out;
}

bool divide32(uint32_t& value, uint16_t divisor, uint16_t& remainder) {
    if (divisor == 0) return false;
    remainder = uint16_t(value % divisor);
    value /= divisor;
    return true;
}

uint32_t multiply32(uint32_t value, uint16_t factor) { return value * factor; }
