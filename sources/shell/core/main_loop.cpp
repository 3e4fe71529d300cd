// The main loop's pass, the line executor, the Ctrl-C restart, the back
// door and EXIT.
#include "batch/batch.h"
#include "command_memory.h"
#include "dispatch.h"
#include "dos_calls.h"
#include "entries.h"
#include "files/file_commands.h"
#include "farmem.h"
#include "psp.h"
#include "output/output.h"
#include "redirect.h"
#include "shell.h"
#include "stack_guard.h"
#include "tokens.h"
#include "transient.h"

namespace {

constexpr uint8_t LINE_MAXIMUM = 128;

// The private copy of a line: 255 characters and their NUL, and room for
// the NULs that terminate_tokens puts between glued tokens, at most one per
// entry of the list area.
constexpr uint16_t LINE_COPY_SIZE = 256 + TOKEN_LIST_ENTRIES;

}  // namespace

extern "C" void main_loop_pass() {
    // A back-door call abandoned (with its program, or by a restart) is over.
    backdoor_busy = 0;
    poke8(psp_segment, uint16_t(offset_of(&resident) + R_BACKDOOR_BUSY), 0);
    set_active_redirections(nullptr);
    check_stacks();
    reclaim_command_block();
    select_page_zero();
    dos_set_vector(0x2E, psp_segment, offset_of(resident_backdoor));
    line_buffer[0] = LINE_MAXIMUM;
    if (next_line(line_buffer, batch_handle, echo_flag) == 0) return;
    execute_line(line_buffer + 1);
}

void execute_line(const uint8_t* counted) {
    switch_char = dos_switch_char();
    uint8_t n = counted[0];
    if (n == 0) return;
    // Nothing reads past the line's NUL; the room behind it is for
    // terminate_tokens.
    char line[LINE_COPY_SIZE];
    __builtin_memcpy(line, counted + 1, n);
    line[n] = 0;
    token_entry tokens[TOKEN_LIST_ENTRIES];
    prepare_token_area(tokens);
    if (tokenize_line(line, tokens, TOKEN_CAPACITY).first_empty) return;
    if (token_text(tokens[0])[0] == ':') return;   // a label
    execute_tokens(tokens);
    if (echo_flag) print_newline();
}

// Ctrl-C in the shell's own process: the abandoned command's redirections
// and every batch level end; paging goes off.
extern "C" void ctrl_c_cleanup() {
    paging_enabled = 0;
    abandon_copy();
    abandon_redirections();
    end_all_batches();
}

extern "C" void backdoor_line(uint16_t segment, uint16_t offset) {
    uint8_t counted[256];
    counted[0] = peek8(segment, offset);
    far_read(counted + 1, segment, uint16_t(offset + 1), counted[0]);
    // The lines of the caller's call keep records of their own.
    redirect_record* outer = active_redirections();
    set_active_redirections(nullptr);
    execute_line(counted);
    set_active_redirections(outer);
    check_backdoor_stack();
}

void exit_command(token_entry*, int16_t, char*) {
    // The primary shell stays. So does a shell that got EXIT through the back
    // door from a program it runs: ending the current process would end the
    // caller, not the shell.
    if (dos_current_psp() != psp_segment || peek16(psp_segment, offsetof(ProgramPrefix, parent)) == 0) return;
    // EXIT in a pipeline: the handles go back and the pipe files are deleted
    // as after a Ctrl-C, since no command of the line follows.
    abandon_redirections();
    dos_set_vector(0x23, uint16_t(saved_ctrl_c_vector >> 16), uint16_t(saved_ctrl_c_vector));
    dos_set_vector(0x24, uint16_t(saved_critical_vector >> 16), uint16_t(saved_critical_vector));
    // The back door must not lead into the memory this shell gives up.
    dos_set_vector(0x2E, uint16_t(saved_backdoor_vector >> 16), uint16_t(saved_backdoor_vector));
    dos_exit(0);
}
