// TYPE: the contents of every file that matches each argument, under a
// heading with its name, in 8192-byte blocks straight to standard output.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "farmem.h"
#include "../core/command_memory.h"
#include "../core/dos_calls.h"
#include "../output/output.h"

namespace {

// The block comes from DOS memory for the command's length. Without any
// (a program that hands TYPE to the back door holds it all) a smaller one
// on the stack does the same in more steps.
constexpr uint16_t BLOCK_SIZE = 8192, STACK_BLOCK_SIZE = 1024;
constexpr uint16_t READ_ACCESS = 0x0000, OPEN_EXISTING = 0x01;
const char cannot_find[] = "cannot find - ";

switch_entry type_switches[] = {{'p', 0, 0, {}}, {char(SWITCH_TABLE_END), 0, 0, {}}};

struct data_block {
    uint16_t segment, offset, size;
};

// Shows one file: a blank line, its name, its bytes and a line end. False
// when it cannot be opened or standard output refused a write.
bool show_file(const char* path, const char* name, const data_block& block) {
    DosResult f = dos_open_create(path, READ_ACCESS, 0, OPEN_EXISTING);
    if (!f.ok) return false;
    print_newline();
    print_text(name);
    print_newline();
    bool written = true;
    for (;;) {
        DosResult r = dos_transfer(DOS_READ, f.value, block.segment, block.offset, block.size);
        if (!r.ok || r.value == 0) break;
        if (!write_stdout_far(block.segment, block.offset, r.value)) {
            written = false;
            break;
        }
    }
    dos_close(f.value);
    print_newline();
    return written;
}

// Every match of one argument; false when the command is to stop.
bool show_matches(const char* pattern, const data_block& block) {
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

void show_arguments(token_list args, const data_block& block) {
    for (token_list a = args; !token_empty(*a); ++a)
        if (!show_matches(token_text(*a), block)) return;
}

__attribute__((noinline)) void show_through_stack(token_list args) {
    char area[STACK_BLOCK_SIZE];
    show_arguments(args, {own_segment(), offset_of(area), STACK_BLOCK_SIZE});
}

}  // namespace

void type_command(token_list args, int16_t count, char* first) {
    if (!validate_arguments(args, 1, 999, type_switches).ok) return;
    set_paging(switch_given(type_switches[0]));
    uint16_t segment = take_command_block(BLOCK_SIZE / 16);
    if (!segment) return show_through_stack(args);
    show_arguments(args, {segment, 0, BLOCK_SIZE});
    give_back_command_block(segment);
}
