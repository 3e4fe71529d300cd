// IF: ERRORLEVEL, EXIST and string comparison, with NOT, and the command
// that a true condition runs.
#include "batch.h"
#include "core/dispatch.h"
#include "core/program.h"
#include "core/stack_guard.h"
#include "datetime/datetime.h"
#include "files/search.h"
#include "output/output.h"

namespace {

constexpr uint16_t KIND_WORD = 0, KIND_NOT = 1, KIND_ERRORLEVEL = 2, KIND_EXIST = 3;
constexpr int CONSIDERED = 5;   // IF never needs more of its arguments

uint16_t kind_of(const token_entry& word) {
    keyword_match m = match_keyword(token_text(word), word.length, if_keywords);
    return m.found ? m.value : KIND_WORD;
}

// The characters up to the first blank, "=" or NUL.
uint16_t compare_length(const char* text) {
    uint16_t n = 0;
    while (text[n] && text[n] != ' ' && text[n] != '=') ++n;
    return n;
}

// An ordinary file or a directory matches; hidden and system entries do
// not count. Its own frame, so that the command IF runs does not carry the
// record.
__attribute__((noinline)) bool name_exists(const token_entry& name) {
    char path[260];   // the longest name DOS takes, and its NUL
    if (name.length >= sizeof path) return false;
    copy_token(path, name);
    find_record record;
    return probe_file(path, ATTR_DIRECTORY, 0, record).found;
}

struct __attribute__((packed)) condition {
    bool valid;
    bool holds;
    int last;   // the index of the condition's last word
};

condition test(const char* const* arg, token_list args, int at) {
    uint16_t kind = arg[at] ? kind_of(args[at]) : KIND_WORD;
    if (kind == KIND_ERRORLEVEL) {
        if (!arg[at + 1]) return {false, false, 0};
        decimal number = parse_decimal(arg[at + 1]);
        return {number.ok, errorlevel >= number.value, at + 1};
    }
    if (kind == KIND_EXIST) {
        if (!arg[at + 1]) return {false, false, 0};
        return {true, name_exists(args[at + 1]), at + 1};
    }
    const char* equals = arg[at + 1];
    if (!arg[at] || !equals || equals[0] != '=' || equals[1] != '=' || !arg[at + 3]) return {false, false, 0};
    const char* a = arg[at];
    const char* b = arg[at + 3];
    uint16_t n = compare_length(a);
    bool same = n == compare_length(b) && __builtin_memcmp(a, b, n) == 0;
    return {true, same, at + 3};
}

// The word that begins an IF's command is IF again: the chain runs in this
// frame, as many IFs as a line holds, instead of one nested command each.
bool is_if_word(const token_entry& word) {
    if (token_empty(word) || word.length == 0) return false;
    keyword_match m = match_keyword(token_text(word), word.length, command_table);
    return m.found && reinterpret_cast<command_handler>(uintptr_t(m.value)) == if_command;
}

}  // namespace

// Only the first word, or the one after NOT, is looked up as a keyword:
// one NOT is recognised, and the words after the condition's first are
// operands whatever they say.
void if_command(token_list args, int16_t count, char*) {
    token_list command;
    for (;;) {
        const char* arg[CONSIDERED];
        for (int i = 0; i < CONSIDERED; ++i) arg[i] = i < count ? token_text(args[i]) : nullptr;
        bool negate = arg[0] && kind_of(args[0]) == KIND_NOT;
        condition c = test(arg, args, negate ? 1 : 0);
        if (!c.valid) {
            report_error(msg_syntax_error);
            return;
        }
        if (c.holds == negate) return;
        command = args + c.last + 1;
        if (!is_if_word(*command)) break;
        args = command + 1;
        count = count_tokens(args);
    }
    if (stack_room() < NESTED_COMMAND_STACK) {
        report_error(msg_nesting_too_deep);
        return;
    }
    execute_tokens(command);
}
