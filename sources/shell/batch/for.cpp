// FOR: one command run for each element of a set, or for each file that a
// wildcard element matches, with the variable replaced.
#include "batch.h"
#include "core/dispatch.h"
#include "core/dos_calls.h"
#include "core/shell.h"
#include "core/stack_guard.h"
#include "core/text.h"
#include "environment/environment.h"
#include "files/search.h"
#include "output/output.h"

namespace {

constexpr uint16_t KEYWORD_IN = 0, KEYWORD_DO = 1;
constexpr int MIN_ARGUMENTS = 8;

bool has_wildcard_chars(const char* text, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i)
        if (text[i] == '?' || text[i] == '*') return true;
    return false;
}

bool is_keyword(const token_entry& t, uint16_t value) {
    keyword_match m = match_keyword(token_text(t), t.length, for_keywords);
    return m.found && m.value == value;
}

bool begins_with(const token_entry& t, char c) { return !token_empty(t) && token_text(t)[0] == c; }

// The command with the variable replaced, shown behind the prompt whatever
// the echo state, then run as a line of its own. A name up to 259
// characters long is a value; a command that would grow beyond a line's
// limit is not run.
void run_for_command(const char* command, char variable, const char* value) {
    uint8_t line[1 + EXPANDED_LINE_LIMIT + 1];
    char* text = reinterpret_cast<char*>(line + 1);
    uint16_t n = text_length(command);
    if (n <= EXPANDED_LINE_LIMIT) {
        __builtin_memcpy(text, command, n + 1);
        n = substitute_for_var(text, variable, value);
    }
    if (n > EXPANDED_LINE_LIMIT) {
        report_error(msg_line_too_long);
        return;
    }
    if (stack_room() < NESTED_LINE_STACK) {
        report_error(msg_nesting_too_deep);
        return;
    }
    show_prompt();
    print_text(text);
    print_newline();
    line[0] = uint8_t(n);
    execute_line(line);
}

// Starts the search of a wildcard element; its own frame holds the pattern
// only while the search starts.
__attribute__((noinline)) uint16_t start_search(const token_entry& element, find_record& record) {
    char pattern[260];   // the longest name DOS takes, and its NUL
    if (element.length >= sizeof pattern) return NO_SEARCH;
    copy_token(pattern, element);
    DosResult r = dos_find_first(pattern, 0, 0, &record);
    return r.ok ? r.value : NO_SEARCH;
}

}  // namespace

void for_command(token_list args, int16_t count, char*) {
    // %, the variable, in, (, the elements, ), do, the command.
    token_list close = args + 4, after = close;
    if (count >= MIN_ARGUMENTS) {
        while (!token_empty(*close) && !begins_with(*close, ')')) ++close;
        for (after = close; begins_with(*after, ')');) ++after;
    }
    if (count < MIN_ARGUMENTS || !begins_with(args[0], '%') || !is_keyword(args[2], KEYWORD_IN) ||
        !begins_with(args[3], '(') || token_empty(*close) || token_empty(*after) ||
        !is_keyword(*after, KEYWORD_DO) || token_empty(after[1])) {
        report_error(msg_syntax_error);
        return;
    }
    char variable = token_text(args[0])[1];
    const char* command = token_text(after[1]);
    find_record record;
    for (token_list e = args + 4; e != close; ++e) {
        if (!has_wildcard_chars(token_text(*e), e->length)) {
            // A token of a line fits the record's name field.
            copy_token(record.long_name, *e);
            run_for_command(command, variable, record.long_name);
            continue;
        }
        uint16_t search = start_search(*e, record);
        if (search == NO_SEARCH) continue;
        do run_for_command(command, variable, found_name(record));
        while (dos_find_next(search, &record).ok);
        close_search(search);
    }
}
