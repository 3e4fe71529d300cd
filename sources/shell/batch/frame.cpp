// The live batch frame, the frames CALL saves in DOS memory blocks, and the
// start and end of batch files.
#include "batch.h"
#include "core/dos_calls.h"
#include "core/entries.h"
#include "core/program.h"
#include "core/shell.h"
#include "core/text.h"
#include "farmem.h"
#include "files/search.h"
#include "output/output.h"

batch_frame live_frame;
uint16_t frame_save_pointer = 0;
int16_t call_depth = 0;

namespace {

constexpr uint16_t OPEN_EXISTING = 0x01;
constexpr uint16_t READ_PRIVATE = 0x0080;   // read-only, not inherited by programs
constexpr uint16_t READ_INHERITED = 0x0000;
constexpr uint16_t FRAME_PARAGRAPHS = (sizeof(batch_frame) + 15) / 16;

void close_batch_file() {
    if (batch_handle) dos_close(batch_handle);
    batch_handle = 0;
}

// The full name, so that the file opens again whatever directory is current
// when a called file ends.
void set_batch_path(const char* path) {
    char* out = live_frame.batch_path;
    if (dos_full_path(path, out).ok) return;
    out[0] = 0;
    if (text_length(path) < BATCH_PATH_SIZE) copy_text(out, path);
}

// Each token is a parameter: the first ten are %0 to %9, the others wait
// in the text for SHIFT. A token of length 0 is where the tokenizer's
// capacity ran out.
void take_parameters(token_list tokens) {
    char* out = live_frame.param_text;
    char* end = out + PARAM_TEXT_SIZE;
    for (uint16_t& slot : live_frame.param_slots) slot = 0;
    param_count = 0;
    live_frame.more_count = 0;
    for (token_list t = tokens; !token_empty(*t) && t->length && out + t->length < end; ++t) {
        char* end_of_text = copy_token(out, *t);
        if (param_count < 10) {
            live_frame.param_slots[param_count++] = offset_of(out);
        } else if (live_frame.more_count++ == 0) {
            live_frame.more_next = offset_of(out);
        }
        out = end_of_text + 1;
    }
}

// The caller's frame goes into a block of its own and its file is closed:
// no handle is held for a waiting caller, so the depth is bounded by memory
// alone. The caller's place in its file is kept to go on from, and its
// handle, though closed, marks the saved frame as one that had a file.
bool push_frame() {
    DosResult block = dos_allocate(FRAME_PARAGRAPHS);
    if (!block.ok) return false;
    uint16_t segment = block.value;
    if (batch_handle) {
        uint32_t position = 0;
        dos_seek(batch_handle, 1, 0, &position);
        live_frame.call_position[0] = uint16_t(position);
        live_frame.call_position[1] = uint16_t(position >> 16);
    }
    far_write(segment, 0, &live_frame, sizeof live_frame);
    live_frame.caller_frame = segment;
    ++call_depth;
    close_batch_file();
    return true;
}

// The innermost saved frame becomes the live one again.
void pop_frame() {
    uint16_t segment = live_frame.caller_frame;
    far_read(&live_frame, segment, 0, sizeof live_frame);
    --call_depth;
    dos_free(segment);
}

// The caller's file opens again where the CALL left it.
bool reopen_caller() {
    DosResult f = dos_open_create(live_frame.batch_path, READ_PRIVATE, 0, OPEN_EXISTING);
    if (!f.ok) return false;
    batch_handle = f.value;
    dos_seek(batch_handle, 0, int32_t(uint32_t(live_frame.call_position[1]) << 16 | live_frame.call_position[0]));
    return true;
}

// No memory for another level: every level ends, and in the shell's own
// process the rest of the line is abandoned as after a Ctrl-C, so that a
// CALL without end comes back to the prompt. A back-door call returns to
// its program instead.
[[noreturn]] void abandon_line() {
    ctrl_c_cleanup();
    enter_main_loop();
}

}  // namespace

shell_process_current::shell_process_current() {
    if (!backdoor_busy) return;
    caller_ = dos_current_psp();
    dos_set_psp(psp_segment);
}

shell_process_current::~shell_process_current() {
    if (caller_) dos_set_psp(caller_);
}

bool start_batch(const char* path, token_list tokens, batch_mode mode) {
    shell_process_current shell;   // the files, and the frame blocks, are the shell's
    if (mode == batch_mode::replace) close_batch_file();
    DosResult f = dos_open_create(path, READ_PRIVATE, 0, OPEN_EXISTING);
    if (!f.ok) return false;
    if (mode == batch_mode::nest && !push_frame()) {
        dos_close(f.value);
        report_error(msg_call_no_memory);
        if (!backdoor_busy) abandon_line();
        end_all_batches();
        return false;
    }
    batch_handle = f.value;
    set_batch_path(path);
    take_parameters(tokens);
    return true;
}

void start_autoexec() {
    static const char autoexec[] = "\\autoexec.bat";
    DosResult f = dos_open_create(autoexec, READ_INHERITED, 0, OPEN_EXISTING);
    if (!f.ok) return;
    batch_handle = f.value;
    set_batch_path(autoexec);
}

void call_command(token_list args, int16_t count, char* first) {
    if (count == 0) {
        report_error(msg_parameters_missing);
        return;
    }
    char path_buffer[PATH_BUFFER_SIZE];
    program_search found = search_and_run(args, path_buffer, true);
    if (found.ok && found.type == TYPE_BATCH) start_batch(path_buffer, args, batch_mode::nest);
}

void end_batch() {
    close_batch_file();
    echo_flag = 1;
    while (call_depth > 0) {
        pop_frame();
        if (batch_handle == 0 || reopen_caller()) return;
        // The caller's file is gone: its level ends as at its end.
        batch_handle = 0;
        echo_flag = 1;
    }
}

void end_all_batches() {
    if (!batch_handle && !call_depth) return;   // at the console echo stays as it is
    close_batch_file();
    while (call_depth > 0) {
        uint16_t segment = live_frame.caller_frame;
        live_frame.caller_frame = peek16(segment, offsetof(batch_frame, caller_frame));
        --call_depth;
        dos_free(segment);
    }
    echo_flag = 1;
}
