// The live batch frame, the frames CALL saves in DOS memory blocks, and the
// start and end of batch files.
#include "batch.h"
#include "core/dos_calls.h"
#include "core/entries.h"
#include "core/program.h"
#include "core/shell.h"
#include "core/text.h"
#include "farmem.h"
#include "psp.h"
#include "files/search.h"
#include "output/output.h"

batch_frame live_frame;
uint16_t frame_save_pointer = 0;
int16_t call_depth = 0;

namespace {

constexpr uint16_t OPEN_EXISTING = 0x01;
constexpr uint16_t READ_PRIVATE = 0x0080;   // read-only, not inherited by programs
constexpr uint16_t READ_INHERITED = 0x0000;
// The handles a kept-open caller leaves free for the commands of the files
// it calls (COPY holds two at once) and for what opens a file meanwhile.
constexpr uint16_t HANDLES_LEFT_FREE = 4;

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
    live_frame.param_bytes = uint16_t(out - live_frame.param_text);
}

// The shell's handles that no file holds.
uint16_t free_handles() {
    uint16_t count = peek16(psp_segment, offsetof(ProgramPrefix, handle_count));
    uint32_t table = peek32(psp_segment, offsetof(ProgramPrefix, handle_table));
    uint16_t free = 0;
    for (uint16_t h = 0; h < count && h < 255; ++h)
        if (peek8(uint16_t(table >> 16), uint16_t(table + h)) == 0xFF) ++free;
    return free;
}

// The caller's frame goes into a block of its own, as long as what it
// holds: its parameter texts, its file's name, and where the FOR loops
// that made the CALL stand. Its file stays open while the shell has
// handles to spare (ten levels with DOS's twenty), so that what the called
// file does to it cannot cut it short; deeper callers are closed and open
// again by name where they stood.
bool push_frame() {
    bool has_file = batch_handle != 0;
    bool keep_open = has_file && free_handles() >= HANDLES_LEFT_FREE;
    uint16_t path_bytes = has_file ? uint16_t(text_length(live_frame.batch_path) + 1) : 0;
    uint16_t for_bytes = for_state_bytes();
    uint16_t size = uint16_t(SAVED_HEAD_SIZE + live_frame.param_bytes + path_bytes + for_bytes);
    DosResult block = dos_allocate(uint16_t((size + 15) / 16));
    if (!block.ok) return false;
    uint16_t segment = block.value;
    if (has_file && !keep_open) {
        uint32_t position = 0;
        dos_seek(batch_handle, 1, 0, &position);
        live_frame.call_position[0] = uint16_t(position);
        live_frame.call_position[1] = uint16_t(position >> 16);
    }
    live_frame.path_bytes = path_bytes;
    live_frame.for_bytes = for_bytes;
    live_frame.file_closed = has_file && !keep_open;
    uint16_t at = SAVED_HEAD_SIZE;
    far_write(segment, 0, &live_frame, at);
    far_write(segment, at, live_frame.param_text, live_frame.param_bytes);
    at = uint16_t(at + live_frame.param_bytes);
    far_write(segment, at, live_frame.batch_path, path_bytes);
    save_for_state(segment, uint16_t(at + path_bytes));
    live_frame.caller_frame = segment;
    ++call_depth;
    if (live_frame.file_closed) close_batch_file();
    return true;
}

// The innermost saved frame becomes the live one again. Its FOR loops
// stay in its block, to go on before its next line.
void pop_frame() {
    uint16_t segment = live_frame.caller_frame;
    far_read(&live_frame, segment, 0, SAVED_HEAD_SIZE);
    uint16_t at = SAVED_HEAD_SIZE;
    far_read(live_frame.param_text, segment, at, live_frame.param_bytes);
    at = uint16_t(at + live_frame.param_bytes);
    far_read(live_frame.batch_path, segment, at, live_frame.path_bytes);
    if (live_frame.path_bytes == 0) live_frame.batch_path[0] = 0;
    at = uint16_t(at + live_frame.path_bytes);
    --call_depth;
    if (live_frame.for_bytes == 0) {
        dos_free(segment);
        return;
    }
    live_frame.pending_fors = segment;
    live_frame.pending_next = at;
    live_frame.pending_end = uint16_t(at + live_frame.for_bytes);
}

// A closed caller's file opens again where the CALL left it.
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
    drop_pending_fors();
    while (call_depth > 0) {
        pop_frame();
        if (batch_handle == 0 || !live_frame.file_closed || reopen_caller()) return;
        // The caller's file is gone: its level ends as at its end.
        drop_pending_fors();
        batch_handle = 0;
        echo_flag = 1;
    }
}

// Every level ends; a Ctrl-C leaves the searches of suspended FOR loops
// open, as it leaves those of any command it abandons.
void end_all_batches() {
    if (live_frame.pending_fors) dos_free(live_frame.pending_fors);
    live_frame.pending_fors = 0;
    if (!batch_handle && !call_depth) return;   // at the console echo stays as it is
    close_batch_file();
    while (call_depth > 0) {
        uint16_t segment = live_frame.caller_frame;
        uint16_t handle = peek16(segment, offsetof(batch_frame, batch_handle));
        if (handle && !peek16(segment, offsetof(batch_frame, file_closed))) dos_close(handle);
        live_frame.caller_frame = peek16(segment, offsetof(batch_frame, caller_frame));
        --call_depth;
        dos_free(segment);
    }
    echo_flag = 1;
}
