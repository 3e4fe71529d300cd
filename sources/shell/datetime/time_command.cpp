// TIME: shows the time, and sets the one given or typed as hours, minutes,
// seconds and hundredths, with an a.m. or p.m. letter.
#include "datetime.h"
#include "files/validate.h"
#include "output/output.h"

namespace {

enum class suffix : uint8_t { more, complete, invalid };

struct suffix_result {
    suffix kind;
    const char* next;   // where the next field starts, after more
};

// The character that stopped a number of the time, blanks passed over.
suffix_result parse_time_suffix(const char* at, uint16_t& hours) {
    for (;; ++at) {
        char c = *at;
        if (c == ' ') continue;
        if (c == ':' || c == '.') return {suffix::more, at + 1};
        if (c == 'p' || c == 'P') {
            if (hours < 12) hours = uint16_t(hours + 12);
            return {suffix::complete, at};
        }
        bool done = c == 0 || c == 'a' || c == 'A';
        return {done ? suffix::complete : suffix::invalid, at};
    }
}

// False for a time that is not valid. DOS takes every field in 8 bits: a
// number beyond them is no time, rather than another one; nor is a field
// without digits a zero ("abc" would be midnight, a.m.).
bool set_time(const char* text) {
    uint16_t field[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        decimal d = parse_decimal(text);
        field[i] = d.value;
        if (d.next == text + 1) return false;   // no digits: no number to take
        if (i == 3) break;
        suffix_result s = parse_time_suffix(d.next - 1, field[0]);
        if (s.kind == suffix::invalid) return false;
        if (s.kind == suffix::complete) break;
        text = s.next;
    }
    for (uint16_t f : field)
        if (f > 0xFF) return false;
    return set_clock(0x2D, uint16_t(field[0] << 8 | field[1]), uint16_t(field[2] << 8 | field[3]));
}

void prompt_new_time() { print_text("\r\nEnter new time: "); }

}  // namespace

// A failed argument check goes on as an invalid time.
void time_command(token_entry* args, int16_t, char*) {
    validation v = validate_optional_argument(args);
    if (v.ok && v.count == 0) show_current("Current time is ", format_time_text);
    set_or_ask(v.ok && v.count ? token_text(args[0]) : nullptr, !v.ok, set_time, prompt_new_time, msg_invalid_time);
}
