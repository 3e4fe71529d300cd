// Expansion of batch lines (%0 to %9, %%, %NAME%) and of FOR's variable,
// in place, never beyond EXPANDED_LINE_LIMIT characters.
#include "batch.h"
#include "core/shell.h"
#include "core/text.h"
#include "environment/environment.h"
#include "farmem.h"
#include "regs.h"

namespace {

struct cursor {
    char* place;       // where the scan stands
    uint16_t length;   // the whole text's
};

// Replaces the n characters at the cursor by count characters copied from
// segment:from; false, with the text unchanged, when the result would be
// too long. The cursor moves on behind the new characters.
bool replace(cursor& c, uint16_t n, uint16_t segment, uint16_t from, uint16_t count) {
    uint16_t length = uint16_t(c.length - n + count);
    if (length > EXPANDED_LINE_LIMIT) return false;
    __builtin_memmove(c.place + count, c.place + n, text_length(c.place + n) + 1);
    far_read(c.place, segment, from, count);
    c.place += count;
    c.length = length;
    return true;
}

bool replace_text(cursor& c, uint16_t n, const char* with) {
    return replace(c, n, own_segment(), offset_of(with), text_length(with));
}

// %NAME%: the reference from the cursor to its closing "%" gives way to the
// variable's value; a variable that does not exist leaves it as it is.
bool expand_variable(cursor& c, char* close) {
    *close = '=';   // the name as the lookup takes it, NAME=
    env_lookup v = find_env_var(c.place + 1);
    *close = '%';
    if (!v.found) {
        c.place = close + 1;
        return true;
    }
    uint16_t value = uint16_t(v.position + v.name_length), count = 0;
    while (count <= EXPANDED_LINE_LIMIT && value + count < env_size && peek8(env_segment, uint16_t(value + count)))
        ++count;
    return replace(c, uint16_t(close + 1 - c.place), env_segment, value, count);
}

char* next_percent(char* p) {
    while (*p && *p != '%') ++p;
    return *p ? p : nullptr;
}

}  // namespace

void delete_chars(char* place, uint16_t n) {
    if (n) __builtin_memmove(place, place + n, text_length(place + n) + 1);
}

uint16_t expand_line(char* text) {
    cursor c = {text, text_length(text)};
    while ((c.place = next_percent(c.place)) != nullptr) {
        char next = c.place[1];
        if (next == 0) break;
        if (next == '%') {
            delete_chars(++c.place, 1);
            --c.length;
            continue;
        }
        bool ok;
        if (next >= '0' && next <= '9') {
            uint16_t n = uint16_t(next - '0');
            uint16_t slot = n < uint16_t(param_count) ? live_frame.param_slots[n] : 0;
            ok = replace_text(c, 2, slot ? reinterpret_cast<const char*>(uintptr_t(slot)) : "");
        } else {
            char* close = next_percent(c.place + 1);
            if (!close) break;
            ok = expand_variable(c, close);
        }
        if (!ok) return TOO_LONG;
    }
    return c.length;
}

// Not inlined: FOR runs its command from the frame it calls this in, one
// frame per level of FOR.
__attribute__((noinline)) uint16_t substitute_for_var(char* text, char variable, const char* replacement) {
    variable = lower_char(variable);
    cursor c = {text, text_length(text)};
    while ((c.place = next_percent(c.place)) != nullptr) {
        if (c.place[1] == 0 || lower_char(c.place[1]) != variable) {
            ++c.place;
            continue;
        }
        if (!replace_text(c, 2, replacement)) return TOO_LONG;
    }
    return c.length;
}
