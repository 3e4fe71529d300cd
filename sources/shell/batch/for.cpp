// FOR: one command run for each element of a set, or for each file that a
// wildcard element matches, with the variable replaced. A CALL of a batch
// file from the command suspends the loops under way: where they stand goes
// into the caller's saved frame, and they go on from there, before the
// caller's next line, when the called file has ended.
#include "batch.h"
#include "core/dispatch.h"
#include "core/dos_calls.h"
#include "core/shell.h"
#include "core/stack_guard.h"
#include "core/text.h"
#include "environment/environment.h"
#include "farmem.h"
#include "files/search.h"
#include "output/output.h"

for_loop* active_for = nullptr;
bool for_suspended = false;

namespace {

constexpr uint16_t KEYWORD_IN = 0, KEYWORD_DO = 1;
constexpr int MIN_ARGUMENTS = 8;

// A suspended loop as a saved frame holds it: this head, then the elements
// still to run, each with its NUL, an empty one, and the command with its
// NUL. With a search open, the first element is the wildcard one whose
// matches go on.
struct __attribute__((packed)) for_record {
    uint16_t size;      // the whole record's
    uint16_t search;    // NO_SEARCH, or the open search
    char variable;
};
static_assert(sizeof(for_record) == 5, "FOR record layout");
// The elements and the command are parts of one line of at most 255
// characters, cut into at most TOKEN_CAPACITY tokens.
constexpr uint16_t FOR_RECORD_LIMIT = sizeof(for_record) + 255 + TOKEN_CAPACITY + 2;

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

template <typename T> T* pointer_at(uint16_t place) { return reinterpret_cast<T*>(uintptr_t(place)); }
const char* command_of(const for_loop& loop) { return pointer_at<const char>(loop.command); }
token_list close_of(const for_loop& loop) { return pointer_at<token_entry>(loop.close); }
for_loop* outer_of(const for_loop& loop) { return pointer_at<for_loop>(loop.outer); }

// The first element a suspended loop still has to run.
token_list first_to_save(const for_loop& loop) {
    token_list e = pointer_at<token_entry>(loop.element);
    return loop.search != NO_SEARCH ? e : e + 1;
}

uint16_t record_bytes(const for_loop& loop) {
    token_list from = first_to_save(loop), close = close_of(loop);
    if (from == close) return 0;
    uint16_t n = uint16_t(sizeof(for_record) + 1 + text_length(command_of(loop)) + 1);
    for (token_list e = from; e != close; ++e) n = uint16_t(n + e->length + 1);
    return n;
}

// Runs the command for the value. A CALL in it may suspend the loop,
// which then ends, its search left to the saved frame.
__attribute__((always_inline)) inline void run_step(for_loop& loop, const char* value) {
    run_for_command(command_of(loop), loop.variable, value);
    active_for = &loop;   // whatever a call abandoned with its program left there
}

// A resumed loop comes back through for_command, its record turned into
// the tokens of a FOR command; a search it had open goes on first.
uint16_t resumed_search = NO_SEARCH;
const char for_words[] = "in\0(\0)\0do";

// Closes the searches of the FOR records from one place of a block to another.
void drop_for_state(uint16_t segment, uint16_t from, uint16_t to) {
    while (from < to) {
        uint16_t size = peek16(segment, uint16_t(from + offsetof(for_record, size)));
        uint16_t search = peek16(segment, uint16_t(from + offsetof(for_record, search)));
        if (size < sizeof(for_record)) return;
        close_search(search);
        from = uint16_t(from + size);
    }
}

}  // namespace

uint16_t for_state_bytes() {
    uint16_t n = 0;
    for (const for_loop* l = active_for; l; l = outer_of(*l)) n = uint16_t(n + record_bytes(*l));
    if (live_frame.pending_fors) n = uint16_t(n + live_frame.pending_end - live_frame.pending_next);
    return n;
}

void save_for_state(uint16_t segment, uint16_t at) {
    for (for_loop* l = active_for; l; l = outer_of(*l)) {
        for_record head = {record_bytes(*l), l->search, l->variable};
        if (head.size == 0) continue;
        far_write(segment, at, &head, sizeof head);
        at = uint16_t(at + sizeof head);
        for (token_list e = first_to_save(*l); e != close_of(*l); ++e) {
            far_write(segment, at, token_text(*e), e->length);
            at = uint16_t(at + e->length);
            poke8(segment, at++, 0);
        }
        poke8(segment, at++, 0);
        uint16_t n = uint16_t(text_length(command_of(*l)) + 1);
        far_write(segment, at, command_of(*l), n);
        at = uint16_t(at + n);
        l->search = NO_SEARCH;   // the record's now
    }
    if (active_for) for_suspended = true;
    uint16_t pending = live_frame.pending_fors;
    if (!pending) return;
    // The level's own pending loops are the outermost of those saved.
    far_copy(segment, at, pending, live_frame.pending_next, uint16_t(live_frame.pending_end - live_frame.pending_next));
    dos_free(pending);
    live_frame.pending_fors = 0;
}

void drop_pending_fors() {
    uint16_t pending = live_frame.pending_fors;
    if (!pending) return;
    drop_for_state(pending, live_frame.pending_next, live_frame.pending_end);
    dos_free(pending);
    live_frame.pending_fors = 0;
}

void resume_pending_fors() {
    while (uint16_t pending = live_frame.pending_fors) {
        for_record head;
        far_read(&head, pending, live_frame.pending_next, sizeof head);
        if (head.size <= sizeof head || head.size > FOR_RECORD_LIMIT) {
            drop_pending_fors();   // not a record this shell wrote
            return;
        }
        // "%v", then the elements and the command as the record holds them.
        char text[3 + FOR_RECORD_LIMIT - sizeof(for_record)];
        text[0] = '%';
        text[1] = head.variable;
        text[2] = 0;
        far_read(text + 3, pending, uint16_t(live_frame.pending_next + sizeof head), uint16_t(head.size - sizeof head));
        live_frame.pending_next = uint16_t(live_frame.pending_next + head.size);
        if (live_frame.pending_next >= live_frame.pending_end) {
            dos_free(pending);
            live_frame.pending_fors = 0;
        }
        token_entry args[4 + TOKEN_CAPACITY + 5];
        token_list t = args;
        *t++ = {offset_of(text), 2};
        *t++ = {offset_of(text + 1), 1};
        *t++ = {offset_of(for_words), 2};
        *t++ = {offset_of(for_words + 3), 1};
        char* p = text + 3;
        for (; *p && t < args + 4 + TOKEN_CAPACITY; p += t++->length + 1) *t = {offset_of(p), text_length(p)};
        *t++ = {offset_of(for_words + 5), 1};
        *t++ = {offset_of(for_words + 7), 2};
        *t++ = {offset_of(p + 1), text_length(p + 1)};
        t[0] = t[1] = {0, 0};
        resumed_search = head.search;
        for_command(args, int16_t(t - args), nullptr);
    }
}

void for_command(token_list args, int16_t count, char*) {
    uint16_t search = resumed_search;
    resumed_search = NO_SEARCH;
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
    for_loop loop = {offset_of(active_for), offset_of(args + 4), offset_of(close), after[1].text, search,
                     token_text(args[0])[1]};
    active_for = &loop;
    find_record record;
    for (; loop.element != loop.close && !for_suspended; loop.element = uint16_t(loop.element + sizeof(token_entry))) {
        if (loop.search == NO_SEARCH) {
            const token_entry& e = *pointer_at<token_entry>(loop.element);
            if (!has_wildcard_chars(token_text(e), e.length)) {
                // A token of a line fits the record's name field.
                copy_token(record.long_name, e);
                run_step(loop, record.long_name);
                continue;
            }
            loop.search = start_search(e, record);
            if (loop.search == NO_SEARCH) continue;
            run_step(loop, found_name(record));
        }
        while (!for_suspended && dos_find_next(loop.search, &record).ok) run_step(loop, found_name(record));
        close_search(loop.search);   // suspended, the search is the saved frame's, and this one NO_SEARCH
    }
    active_for = outer_of(loop);
    if (!loop.outer) for_suspended = false;   // every loop of the suspension has ended
}
