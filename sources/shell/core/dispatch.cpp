// The command dispatcher: redirections, the command word, the handler.
#include "dispatch.h"
#include "dos_calls.h"
#include "environment/environment.h"
#include "farmem.h"
#include "output/output.h"
#include "program.h"
#include "redirect.h"
#include "shell.h"
#include "text.h"

namespace {

// The command word is a drive change when it is a letter and a colon with
// nothing after them in the line (a removed redirection symbol is a NUL).
bool is_drive_change(const token_entry& word) {
    const char* t = token_text(word);
    return word.length >= 2 && t[1] == ':' && t[2] == 0;
}

// Leading "@": the word loses it, and a word of nothing else disappears.
void strip_at_sign(token_list command) {
    if (token_empty(*command) || command->length == 0 || token_text(*command)[0] != '@') return;
    ++command->text;
    if (--command->length == 0) delete_token(command);
}

void run_command(token_list command) {
    strip_at_sign(command);
    // A word of length 0 is the entry where the tokenizer's capacity ran
    // out: what follows it in the line was never recorded.
    if (token_empty(*command) || command->length == 0) return;
    keyword_match m = match_keyword(token_text(*command), command->length, command_table);
    if (!m.found && is_unix_mode()) m = match_keyword(token_text(*command), command->length, unix_alias_table);
    if (!m.found) {
        if (is_drive_change(*command)) change_drive(command);
        else run_external(command);
        return;
    }
    split_command_word(command);
    token_list args = command + 1;
    command_handler handler = reinterpret_cast<command_handler>(uintptr_t(m.value));
    handler(args, count_tokens(args), token_empty(*args) ? nullptr : token_text(*args));
}

}  // namespace

void execute_tokens(token_list at) {
    redirect_record record;
    begin_redirections(record);
    for (token_list command = at;;) {
        apply_redirections(command, record);
        run_command(command);
        command = end_command(command, record);
        if (!command) break;
    }
}

void split_command_word(token_list command) {
    char* t = token_text(*command);
    for (uint16_t i = 0; i < command->length; ++i) {
        char c = t[i];
        if (uint8_t(c) < 0x21) return;
        if (c == '\\' || c == '.' || c == '"' || c == '\'') {
            // With no free entry left the word stays whole.
            if (insert_token(command + 1, uint16_t(command->text + i), uint16_t(command->length - i)))
                command->length = i;
            return;
        }
    }
}

bool is_unix_mode() {
    env_lookup v = find_env_var("KELDO=");
    if (!v.found) return false;
    static const char unix_text[] = "UNIX";
    uint16_t at = uint16_t(v.position + v.name_length);
    for (uint16_t i = 0; i < 4; ++i)
        if (upper_char(char(peek8(env_segment, uint16_t(at + i)))) != unix_text[i]) return false;
    return true;
}

void change_drive(token_list command) {
    uint8_t drive = uint8_t(lower_char(token_text(*command)[0]) - 'a');
    dos_select_drive(drive);
    if (dos_current_drive() != drive) report_error(msg_invalid_drive);
}
