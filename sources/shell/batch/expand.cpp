// Expansion of batch lines (%0 to %9, %%, %NAME%) and of FOR's variable,
// in place, never beyond EXPANDED_LINE_LIMIT characters.
#include "batch.h"
#include "core/shell.h"
#include "core/text.h"
#include "environment/environment.h"
#include "farmem.h"

namespace {

// Opens a gap of n characters at place, the rest of the text moving right.
char* open_gap(char* place, uint16_t n) {
    __builtin_memmove(place + n, place, text_length(place) + 1);
    return place;
}

// Replaces the n characters at place by count characters that fill() puts
// into the gap; false, with the text unchanged, when the result would be
// too long. place moves on behind the new characters.
template <typename Fill>
bool replace(char*& place, uint16_t n, uint16_t count, uint16_t& length, Fill fill) {
    if (uint16_t(length - n + count) > EXPANDED_LINE_LIMIT) return false;
    __builtin_memmove(place + count, place + n, text_length(place + n) + 1);
    fill(place);
    place += count;
    length = uint16_t(length - n + count);
    return true;
}

bool replace_text(char*& place, uint16_t n, const char* with, uint16_t& length) {
    uint16_t count = text_length(with);
    return replace(place, n, count, length, [&](char* gap) { __builtin_memcpy(gap, with, count); });
}

// %NAME%: the reference from place to its closing "%" gives way to the
// variable's value; a variable that does not exist leaves it as it is.
bool expand_variable(char*& place, char* close, uint16_t& length) {
    *close = '=';   // the name as the lookup takes it, NAME=
    env_lookup v = find_env_var(place + 1);
    *close = '%';
    if (!v.found) {
        place = close + 1;
        return true;
    }
    uint16_t value = uint16_t(v.position + v.name_length), count = 0;
    while (count <= EXPANDED_LINE_LIMIT && value + count < env_size && peek8(env_segment, uint16_t(value + count)))
        ++count;
    return replace(place, uint16_t(close + 1 - place), count, length,
                   [&](char* gap) { far_read(gap, env_segment, value, count); });
}

char* next_percent(char* p) {
    while (*p && *p != '%') ++p;
    return *p ? p : nullptr;
}

}  // namespace

void delete_chars(char* place, uint16_t n) {
    if (n) __builtin_memmove(place, place + n, text_length(place + n) + 1);
}

char* insert_text(char* place, const char* insertion) {
    uint16_t n = text_length(insertion);
    __builtin_memcpy(open_gap(place, n), insertion, n);
    return place + n;
}

uint16_t expand_line(char* text) {
    uint16_t length = text_length(text);
    for (char* p = text; (p = next_percent(p)) != nullptr;) {
        char c = p[1];
        if (c == 0) break;
        if (c == '%') {
            delete_chars(++p, 1);
            --length;
            continue;
        }
        bool ok;
        if (c >= '0' && c <= '9') {
            uint16_t n = uint16_t(c - '0');
            uint16_t slot = n < uint16_t(param_count) ? live_frame.param_slots[n] : 0;
            ok = replace_text(p, 2, slot ? reinterpret_cast<const char*>(uintptr_t(slot)) : "", length);
        } else {
            char* close = next_percent(p + 1);
            if (!close) break;
            ok = expand_variable(p, close, length);
        }
        if (!ok) return TOO_LONG;
    }
    return length;
}

uint16_t substitute_for_var(char* text, char variable, const char* replacement) {
    variable = lower_char(variable);
    uint16_t length = text_length(text);
    for (char* p = text; (p = next_percent(p)) != nullptr;) {
        if (lower_char(p[1]) != variable || p[1] == 0) {
            ++p;
            continue;
        }
        if (!replace_text(p, 2, replacement, length)) return TOO_LONG;
    }
    return length;
}
