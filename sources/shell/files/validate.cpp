// Argument and switch validation: switches out and recorded, arguments
// joined where a command takes one, counted and NUL-terminated.
#include "validate.h"
#include "../output/output.h"
#include "../core/text.h"

switch_entry* find_switch(switch_entry* table, char letter) {
    for (switch_entry* e = table; uint8_t(e->letter) != SWITCH_TABLE_END; ++e)
        if (e->letter == letter) return e;
    return nullptr;
}

namespace {

// Takes the switches out of the list; false after reporting a bad one.
bool take_switches(token_list args, switch_entry* table) {
    token_list t = args;
    while (!token_empty(*t)) {
        const char* text = token_text(*t);
        if (text[0] != switch_char) {
            ++t;
            continue;
        }
        switch_entry* e = (table && t->length > 1) ? find_switch(table, lower_char(text[1])) : nullptr;
        if (!e) {
            print_text(msg_bad_switch);
            print_text(text);
            return false;
        }
        e->state |= SWITCH_GIVEN;
        delete_token(t);
    }
    return true;
}

// A name written with blanks comes back as one argument, unless the next
// word plainly starts a path of its own or a quoted stretch stands between.
void join_arguments(token_list args) {
    token_list prev = args;
    while (!token_empty(prev[1])) {
        token_entry& next = prev[1];
        const char* a = token_text(*prev);
        const char* b = token_text(next);
        bool separate = (prev->length && a[prev->length - 1] == '"') || b[0] == '\\' || b[0] == '.' ||
                        b[0] == '"' || (next.length > 1 && b[1] == ':');
        if (separate) {
            ++prev;
            continue;
        }
        prev->length = uint16_t(next.text + next.length - prev->text);
        delete_token(&next);
    }
}

}  // namespace

validation validate_arguments(token_list args, int16_t min_args, int16_t max_args, switch_entry* table) {
    if (table)
        for (switch_entry* e = table; uint8_t(e->letter) != SWITCH_TABLE_END; ++e)
            e->state &= uint16_t(~SWITCH_GIVEN);
    if (!take_switches(args, table)) return {false, 0};
    if (max_args == 1 && count_tokens(args) > 1) join_arguments(args);
    int16_t count = count_tokens(args);
    if (count > max_args) {
        print_text(msg_too_many_parameters);
        print_text(token_text(args[max_args]));
        return {false, count};
    }
    if (count < min_args) {
        print_text(msg_parameters_missing);
        return {false, count};
    }
    terminate_tokens(args);
    return {true, count};
}

validation validate_no_arguments(token_list args) { return validate_arguments(args, 0, 0, nullptr); }
validation validate_one_argument(token_list args) { return validate_arguments(args, 1, 1, nullptr); }
validation validate_optional_argument(token_list args) { return validate_arguments(args, 0, 1, nullptr); }
