// SET, PATH and PROMPT: show and change environment variables.
#include "environment.h"
#include "farmem.h"
#include "../core/shell.h"
#include "../output/output.h"

namespace {

const char path_name[] = "PATH=";
const char prompt_name[] = "PROMPT=";
const char default_prompt[] = "$n$g";

// Writes the entry at position, which may be longer than any buffer of ours.
void print_env_entry(uint16_t position) {
    char piece[64];
    uint16_t n = 0;
    for (;;) {
        uint8_t c = position < env_size ? peek8(env_segment, position++) : 0;
        if (c) piece[n++] = char(c);
        if (n == sizeof piece || (!c && n)) {
            write_stdout(piece, n);
            n = 0;
        }
        if (!c) break;
    }
}

void list_environment() {
    uint16_t position = 0;
    while (position < env_size && peek8(env_segment, position)) {
        if (peek8(env_segment, position) != ';') {
            print_env_entry(position);
            print_newline();
        }
        while (position < env_size && peek8(env_segment, position)) ++position;
        ++position;
    }
}

// Replaces a variable with name (NAME=) and value: the old entry goes, the
// new one is appended in two steps, so that it ends up last.
void replace_variable(const char* name, env_lookup old, const char* value) {
    uint16_t end = old.found ? delete_env_entry(old.position) : old.position;
    env_append a = append_env_text(own_segment(), name, end);
    if (!report_env_full(a.ok)) return;
    a = append_env_text(own_segment(), value, a.position);
    report_env_full(a.ok);
}

}  // namespace

void set_command(token_list args, int16_t count, char* first) {
    if (count <= 0 || !first) {
        list_environment();
        return;
    }
    char* p = first;
    for (;; ++p) {
        if (!*p) {
            report_error(msg_syntax_error);
            return;
        }
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
        if (*p == '=') break;
    }
    env_lookup old = find_env_var(first);
    uint16_t end = old.found ? delete_env_entry(old.position) : old.position;
    if (p[1]) report_env_full(append_env_text(own_segment(), first, end).ok);
}

void path_command(token_list args, int16_t count, char* first) {
    env_lookup path = find_env_var(path_name);
    if (count <= 0 || !first) {
        if (path.found) {
            print_env_entry(path.position);
            print_newline();
        } else {
            print_text(msg_no_path);
        }
        return;
    }
    const char* value = first;
    if (first[0] == '=') value = count > 1 ? token_text(args[1]) : "";
    replace_variable(path_name, path, value);
}

void prompt_command(token_list args, int16_t count, char* first) {
    const char* definition = (count > 0 && first) ? first : default_prompt;
    // Longer definitions (only batch expansion makes them) are cut to fit.
    uint16_t n = 0;
    while (definition[n] && n < sizeof prompt_text - 1) {
        prompt_text[n] = definition[n];
        ++n;
    }
    prompt_text[n] = 0;
    replace_variable(prompt_name, find_env_var(prompt_name), prompt_text);
}
