// TYPE: the contents of every file that matches each argument, under a
// heading with its name, in 8192-byte blocks straight to standard output.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../output/output.h"

namespace {

constexpr uint16_t BLOCK_SIZE = 8192;
constexpr uint16_t READ_ACCESS = 0x0000, OPEN_EXISTING = 0x01;
const char cannot_find[] = "cannot find - ";

switch_entry type_switches[] = {{'p', 0, 0, {}}, {char(SWITCH_TABLE_END), 0, 0, {}}};

// Shows one file: a blank line, its name, its bytes and a line end. False
// when it cannot be opened or standard output refused a write.
bool show_file(const char* path, const char* name, char* block) {
    DosResult f = dos_open_create(path, READ_ACCESS, 0, OPEN_EXISTING);
    if (!f.ok) return false;
    print_newline();
    print_text(name);
    print_newline();
    bool written = true;
    for (;;) {
        DosResult r = dos_read(f.value, block, BLOCK_SIZE);
        if (!r.ok || r.value == 0) break;
        if (!write_stdout(block, r.value)) {
            written = false;
            break;
        }
    }
    dos_close(f.value);
    print_newline();
    return written;
}

// Every match of one argument; false when the command is to stop.
bool show_matches(const char* pattern, char* block) {
    find_record record;
    char path[PATH_BUFFER_SIZE];
    search_start s = find_first_with_path(pattern, 0, 0, record, path);
    if (!s.ok) {
        print_text(cannot_find);
        print_text(pattern);
        return false;
    }
    uint16_t handle = s.handle;
    bool go_on;
    do go_on = show_file(path, found_name(record), block);
    while (go_on && find_next_with_path(handle, record, s.name_part));
    close_search(handle);
    return go_on;
}

}  // namespace

void type_command(token_list args, int16_t count, char* first) {
    if (!validate_arguments(args, 1, 999, type_switches).ok) return;
    set_paging(switch_given(type_switches[0]));
    char block[BLOCK_SIZE];
    for (token_list a = args; !token_empty(*a); ++a)
        if (!show_matches(token_text(*a), block)) return;
}
