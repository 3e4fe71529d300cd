// DIR's /A and /O values: which entries are listed and in which order.
#include "dir_listing.h"
#include "validate.h"
#include "../core/text.h"
#include "../output/output.h"

extern "C" switch_entry dir_switches[];   // dir_switches.S

namespace {

// The attributes of /A's letters, by their places in its value letters.
constexpr uint8_t attribute_bits[] = {0, ATTR_DIRECTORY, ATTR_HIDDEN, ATTR_SYSTEM, ATTR_READ_ONLY, ATTR_ARCHIVE};

// The place of a letter among the value letters ("-" is the first); 0: none of them.
uint8_t letter_place(const switch_entry& e, char letter) {
    const char* letters = reinterpret_cast<const char*>(uintptr_t(e.value_letters));
    for (uint8_t i = 1; letters[i]; ++i)
        if (letters[i] == letter) return i;
    return 0;
}

// One switch's values, after its letter and an optional colon: letters,
// each perhaps after a "-". False for anything else.
bool read_values(const switch_entry& e, const char* p, const char* end, dir_options& o) {
    bool attributes = e.letter == 'a';
    if (attributes) {
        o.every_entry = true;
        o.required = o.refused = 0;
    } else {
        o.key_count = 0;
    }
    if (p < end && *p == ':') ++p;
    if (!attributes && p == end) {   // /O alone: folders first, then by name
        o.keys[0] = KEY_FOLDERS_FIRST;
        o.keys[1] = KEY_NAME;
        o.key_count = 2;
    }
    while (p < end) {
        bool reversed = *p == '-';
        if (reversed && ++p == end) return false;
        uint8_t place = letter_place(e, lower_char(*p++));
        if (!place) return false;
        if (attributes) {
            (reversed ? o.refused : o.required) |= attribute_bits[place];
            continue;
        }
        bool given = false;   // a second time it could not change the order
        for (uint8_t i = 0; i < o.key_count; ++i) given |= (o.keys[i] & ~SORT_REVERSED) == place;
        if (!given) o.keys[o.key_count++] = uint8_t(place | (reversed ? SORT_REVERSED : 0));
    }
    return true;
}

}  // namespace

bool read_value_switches(token_list args, dir_options& o) {
    o = dir_options{};
    for (token_list t = args; !token_empty(*t); ++t) {
        const char* text = token_text(*t);
        if (text[0] != switch_char) continue;
        // A switch that is not DIR's is for the validation to report, in its turn.
        switch_entry* e = t->length > 1 ? find_switch(dir_switches, lower_char(text[1])) : nullptr;
        if (!e) return true;
        if ((e->state & ~SWITCH_GIVEN) != SWITCH_KIND_VALUES) continue;
        if (!read_values(*e, text + 2, text + t->length, o)) {
            print_text(msg_bad_switch);
            print_text(text);
            return false;
        }
    }
    return true;
}
