// Drives the shell's tokenizer and list operations on typed lines, one
// operation per line: the first character picks it, the rest is the line.
//   t LINE   the entries tokenize_line makes
//   q LINE   the same after strip_quotes on every token
//   z LINE   the strings terminate_tokens leaves from the second entry on
//   w LINE   the entries after remove_switch_tokens
//   m LINE   tokenized with "-" as the switch character
//   p LINE   cut at its first "|" as a pipe would, then terminate_tokens
//            on both commands' arguments; the second command's word
//            prints as @offset
//   i LINE   how many entries insert_token adds before the area is full
//   d LINE   delete_token on the second entry, then the entries
// An entry prints as [text] (its length's characters), a cut as |, and a
// string (z, p) as <text>@offset from the line's start. An empty line ends.
#include "../../sources/shell/core/tokens.cpp"
#include "sh_util.h"

namespace {

char line[352];
token_entry area[TOKEN_LIST_ENTRIES];

bool closing(const token_entry* p) { return token_empty(p[0]) && token_empty(p[1]); }

void print_entries() {
    for (token_entry* p = area; !closing(p); ++p) {
        if (token_empty(*p)) {
            out("|");
            continue;
        }
        out("[");
        dos_write(1, token_text(*p), p->length);
        out("]");
    }
    out("\r\n");
}

void print_strings(token_entry* from) {
    for (token_entry* p = from; !token_empty(*p); ++p) {
        out("<");
        out(token_text(*p));
        out(">@");
        out_number(uint16_t(p->text - offset_of(line)));
    }
}

// A pipe's cut: the "|" token becomes an empty entry, its character a NUL.
token_entry* cut_at_pipe() {
    for (token_entry* p = area; !closing(p); ++p) {
        if (!token_empty(*p) && token_text(*p)[0] == '|') {
            token_text(*p)[0] = 0;
            *p = {0, 0};
            return p + 1;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" void dos_main() {
    static uint8_t input[258];
    for (;;) {
        uint8_t n = read_typed_line(input);
        if (n == 0) break;
        for (uint16_t i = 0; i < sizeof line; ++i) line[i] = i + 1 < n ? char(input[3 + i]) : 0;
        char op = char(input[2]);
        switch_char = op == 'm' ? '-' : '/';
        prepare_token_area(area);
        tokenize_result t = tokenize_line(line, area, TOKEN_CAPACITY);
        out_number(uint16_t(t.count));
        out(t.first_empty ? " empty " : " ");
        switch (op) {
        case 'q':
            for (token_entry* p = area; !token_empty(*p); ++p) strip_quotes(*p);
            print_entries();
            break;
        case 'z':
            terminate_tokens(area + 1);
            print_strings(area + 1);
            out("\r\n");
            break;
        case 'w':
            out_number(uint16_t(remove_switch_tokens(area)));
            out(" ");
            print_entries();
            break;
        case 'p': {
            token_entry* next = cut_at_pipe();
            terminate_tokens(area + 1);
            print_strings(area + 1);
            if (next) {
                terminate_tokens(next + 1);
                out(" | @");
                out_number(uint16_t(next->text - offset_of(line)));
                print_strings(next + 1);
            }
            out("\r\n");
            break;
        }
        case 'i': {
            uint16_t added = 0;
            while (insert_token(area, offset_of(line), 1)) ++added;
            out_number(added);
            out(" ");
            out_number(uint16_t(count_tokens(area)));
            out("\r\n");
            break;
        }
        case 'd':
            out(delete_token(area + 1) ? "now-empty " : "");
            print_entries();
            break;
        default:
            print_entries();
        }
    }
    dos_exit(0);
}
