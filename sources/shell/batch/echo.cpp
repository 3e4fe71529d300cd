// ECHO, PAUSE and REM.
#include "batch.h"
#include "core/dispatch.h"
#include "core/dos_calls.h"
#include "output/output.h"

namespace {

const char* const echo_state_text[] = {"Echo is OFF\r\n", "Echo is ON\r\n"};

// The nine characters that, glued to ECHO, introduce its text.
bool is_echo_punctuation(char c) {
    for (const char* p = separator_chars + 13; *p; ++p)
        if (*p == c) return true;
    return false;
}

void print_rest_of_line(const token_entry& from) {
    print_text(token_text(from));
    print_newline();
}

}  // namespace

void echo_command(token_list args, int16_t count, char* first) {
    if (count == 0) {
        print_text(echo_state_text[echo_flag ? 1 : 0]);
        return;
    }
    if (first == token_text(args[-1]) + 4) {
        if (args->length != 0 && is_echo_punctuation(first[0])) {
            ++args->text;
            if (--args->length == 0 && delete_token(args)) {
                print_newline();
                return;
            }
        }
        print_rest_of_line(*args);
        return;
    }
    keyword_match m = match_keyword(first, args->length, on_off_keywords);
    if (m.found) {
        echo_flag = m.value;
        return;
    }
    print_rest_of_line(*args);
}

void pause_command(token_list, int16_t, char*) {
    dos_print_dollar("Press any key to continue . . . $");
    dos_flush_and_read_key();
    print_newline();
}

void rem_command(token_list, int16_t, char*) {}
