// Drives argument validation on typed lines, one check per line: the first
// character picks the bounds and switch table, the rest is a command line
// whose arguments (the entries after its first word) are validated.
//   0 none   1 exactly one   o at most one   r two   t 1 to 999, switch p
//   d at most one, switches p and w
// Prints "ok COUNT <arg>... /letters" or the check's message and " fail".
// An empty line ends.
#include "../../sources/shell/core/tokens.cpp"
#include "../../sources/shell/files/validate.cpp"
#include "../../sources/shell/output/stdout.cpp"
#include "../../sources/shell/core/text.cpp"
#include "../../sources/shell/output/messages.cpp"
#include "../../sources/shell/output/format.cpp"
#include "sh_util.h"

void pause_command(token_list, int16_t, char*) {}

namespace {

char line[352];
token_entry area[TOKEN_LIST_ENTRIES];
switch_entry type_switches[] = {{'p', 0, 0, {}}, {char(SWITCH_TABLE_END), 0, 0, {}}};
switch_entry dir_switches[] = {{'p', 0, 0, {}}, {'w', 0, 0, {}}, {char(SWITCH_TABLE_END), 0, 0, {}}};

void show(validation v, switch_entry* table) {
    if (!v.ok) {
        print_text(" fail\r\n");
        return;
    }
    char buf[16];
    uint16_t count = uint16_t(v.count);
    print_text(format_text(buf, "ok %d", &count));
    for (token_entry* p = area + 1; !token_empty(*p); ++p) {
        print_text(" <");
        print_text(token_text(*p));
        print_text(">");
    }
    if (table) {
        print_text(" /");
        for (switch_entry* e = table; uint8_t(e->letter) != SWITCH_TABLE_END; ++e)
            if (switch_given(*e)) write_stdout(&e->letter, 1);
    }
    print_newline();
}

}  // namespace

extern "C" void dos_main() {
    static uint8_t input[258];
    for (;;) {
        uint8_t n = read_typed_line(input);
        if (n == 0) break;
        for (uint16_t i = 0; i < sizeof line; ++i) line[i] = i + 1 < n ? char(input[3 + i]) : 0;
        switch_char = '/';
        prepare_token_area(area);
        tokenize_line(line, area, TOKEN_CAPACITY);
        token_list args = area + 1;
        switch (char(input[2])) {
        case '0': show(validate_no_arguments(args), nullptr); break;
        case '1': show(validate_one_argument(args), nullptr); break;
        case 'o': show(validate_optional_argument(args), nullptr); break;
        case 'r': show(validate_arguments(args, 2, 2, nullptr), nullptr); break;
        case 't': show(validate_arguments(args, 1, 999, type_switches), type_switches); break;
        case 'd': show(validate_arguments(args, 0, 1, dir_switches), dir_switches); break;
        default: print_text("?\r\n");
        }
    }
    dos_exit(0);
}
