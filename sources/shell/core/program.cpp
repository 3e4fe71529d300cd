// External programs: the search along PATH and the launch.
#include "program.h"
#include "batch/batch.h"
#include "dos_calls.h"
#include "entries.h"
#include "environment/environment.h"
#include "farmem.h"
#include "files/search.h"
#include "output/output.h"
#include "redirect.h"
#include "shell.h"
#include "text.h"

[[gnu::used]] uint16_t errorlevel = 0;   // tests read it from outside

namespace {

const char* const program_extensions[] = {".com", ".exe", ".bat", nullptr};

constexpr uint16_t TAIL_TEXT_MAX = 126;   // the count byte, 126 characters, the carriage return
constexpr uint16_t FCB_AREA = 38, FCB_UNOPENED = 37;
// A candidate path and an extension behind it must fit the buffer with
// their NUL; longer candidates are not tried.
constexpr uint16_t CANDIDATE_LIMIT = PATH_BUFFER_SIZE - 5;

struct exec_block {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};
static_assert(sizeof(exec_block) == 14, "EXEC parameter block");

bool is_candidate(const char* path, find_record& record) {
    return probe_file(path, 0, 0, record).found;
}

uint16_t type_of(const char* name) {
    const char* dot = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '.') dot = p;
    if (!dot || !dot[1]) return TYPE_OTHER;
    char a = lower_char(dot[1]), b = lower_char(dot[2]);
    if (a == 'b' && b == 'a') return TYPE_BATCH;
    if (a == 'c' && b == 'o') return TYPE_COM;
    if (a == 'e' && b == 'x') return TYPE_EXE;
    return TYPE_OTHER;
}

// Tries the candidate in the buffer, then, for a word without an
// extension, the candidate with each program extension.
bool try_candidate(char* path_buffer, char* end, bool has_extension, find_record& record) {
    if (is_candidate(path_buffer, record)) return true;
    if (has_extension) return false;
    for (const char* const* ext = program_extensions; *ext; ++ext) {
        copy_text(end, *ext);
        if (is_candidate(path_buffer, record)) return true;
    }
    *end = 0;
    return false;
}

// The next non-empty element of the PATH value at position value (in the
// environment block), a backslash and the base name, into the buffer. Gives
// the candidate's end, or null when the value is used up. Elements too long
// to make a path with the base name are passed over.
char* next_path_candidate(uint16_t& value, const char* base, uint16_t base_length, char* path_buffer) {
    for (;;) {
        while (peek8(env_segment, value) == ';') ++value;
        if (peek8(env_segment, value) == 0) return nullptr;
        uint16_t n = 0;
        for (char c; (c = char(peek8(env_segment, value))) != 0 && c != ';'; ++value) {
            if (n < CANDIDATE_LIMIT) path_buffer[n] = c;
            ++n;
        }
        if (n + 1 + base_length > CANDIDATE_LIMIT) continue;
        if (path_buffer[n - 1] != '\\') path_buffer[n++] = '\\';
        for (uint16_t i = 0; i < base_length; ++i) path_buffer[n++] = base[i];
        path_buffer[n] = 0;
        return path_buffer + n;
    }
}

}  // namespace

program_search find_program(const char* word, uint16_t length, char* path_buffer) {
    if (length > CANDIDATE_LIMIT) return {false, 0};
    for (uint16_t i = 0; i < length; ++i) {
        if (word[i] == '*' || word[i] == '?') return {false, 0};
        path_buffer[i] = word[i];
    }
    path_buffer[length] = 0;

    env_lookup path = find_env_var("PATH=");
    uint16_t value = uint16_t(path.position + path.name_length);

    const char* base = word;
    uint16_t base_length = length;
    bool has_directory = false, has_extension = false;
    for (uint16_t i = length; i-- > 0;) {
        if (word[i] == '\\') {
            base = word + i + 1;
            base_length = uint16_t(length - i - 1);
            has_directory = true;
            break;
        }
        if (word[i] == '.') has_extension = true;
    }

    find_record record;
    char* end = path_buffer + length;
    while (!try_candidate(path_buffer, end, has_extension, record)) {
        if (has_directory || !path.found) return {false, 0};
        end = next_path_candidate(value, base, base_length, path_buffer);
        if (!end) return {false, 0};
    }
    return {true, type_of(found_name(record))};
}

program_search search_and_run(token_list command, char* path_buffer, bool programs_allowed) {
    program_search found = find_program(token_text(command[0]), command[0].length, path_buffer);
    if (!found.ok) {
        report_bad_command(command);
        return found;
    }
    if (found.type == TYPE_BATCH) return found;
    if (!programs_allowed) {
        report_bad_command(command);
        return {false, found.type};
    }
    run_program(path_buffer, command);
    return found;
}

void blank_fcb(uint8_t* fcb) {
    for (uint16_t i = 0; i < FCB_UNOPENED; ++i) fcb[i] = 0;
    for (uint16_t i = 1; i <= 11; ++i) fcb[i] = ' ';
}

void run_program(const char* path, token_list command) {
    uint8_t tail[128];
    uint8_t fcb1[FCB_AREA], fcb2[FCB_AREA];
    exec_block block = {};
    block.environment = env_segment;
    blank_fcb(fcb1);
    blank_fcb(fcb2);
    tail[0] = 0;
    tail[1] = '\r';
    if (!token_empty(command[1])) {
        const char* start = token_text(command[1]);
        while (start[-1] == ' ') --start;   // the blanks after the command word stay
        uint16_t n = 0;
        // A longer text is cut: the tail holds no more.
        while (start[n] && n < TAIL_TEXT_MAX) {
            tail[1 + n] = uint8_t(start[n]);
            ++n;
        }
        tail[0] = uint8_t(n);
        tail[1 + n] = '\r';
        const char* rest = dos_parse_file_name(token_text(command[1]), fcb1);
        dos_parse_file_name(rest, fcb2);
    }
    uint16_t seg = own_segment();
    block.tail_offset = offset_of(tail);
    block.fcb1_offset = offset_of(fcb1);
    block.fcb2_offset = offset_of(fcb2);
    block.tail_segment = block.fcb1_segment = block.fcb2_segment = seg;
    redirect_record* active = active_redirections();
    uint8_t backdoor_was_busy = backdoor_busy;
    uint32_t run = shell_exec(path, &block);
    // Where the program's end found the shell's commands overwritten, they
    // may have been read again elsewhere: the transfer area goes with them.
    if (own_segment() != seg) set_shell_dta();
    // A back-door call that the program's end abandoned (a Ctrl-C, say)
    // leaves its records behind: its pipe files go, and the back door is free.
    if (backdoor_busy && !backdoor_was_busy) {
        forget_redirections(active_redirections());
        backdoor_busy = 0;
    }
    set_active_redirections(active);
    errorlevel = uint8_t(dos_return_code());
    // Found but not loaded (no memory, no valid program): it could not be executed.
    if (run >> 16) report_bad_command(command);
}

void report_bad_command(token_list command) {
    print_text(msg_bad_command);
    if (!token_empty(command[1])) {
        char* arg = token_text(command[1]);
        arg[0] = 0;
        arg[1] = 0;
    }
    // Text at or after the capacity's cut was never recorded: none of it is shown.
    if (command[0].length != 0) print_text(token_text(command[0]));
    print_text("'\r\n");
}

void run_external(token_list command) {
    char path_buffer[PATH_BUFFER_SIZE];
    program_search found = search_and_run(command, path_buffer, true);
    if (found.ok && found.type == TYPE_BATCH) start_batch(path_buffer, command, batch_mode::replace);
}
