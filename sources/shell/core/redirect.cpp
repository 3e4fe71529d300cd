// Redirection of standard input and output, and pipes, around a command.
#include "redirect.h"
#include "dos_calls.h"
#include "farmem.h"
#include "output/output.h"
#include "text.h"

namespace {

constexpr uint16_t PSP_JFT_SIZE = 0x32, PSP_JFT_POINTER = 0x34;
// 716Ch modes and actions.
constexpr uint16_t READ_ONLY = 0x0000, WRITE_ONLY = 0x0001;
constexpr uint16_t OPEN_EXISTING = 0x01, TRUNCATE_OR_CREATE = 0x12, OPEN_OR_CREATE = 0x11;
constexpr uint16_t ATTR_HIDDEN = 0x02;
constexpr uint16_t ERROR_PATH_NOT_FOUND = 3;

redirect_record* active = nullptr;

uint32_t job_file_table() { return peek32(dos_current_psp(), PSP_JFT_POINTER); }

uint8_t jft_byte(uint16_t handle) {
    uint32_t jft = job_file_table();
    return peek8(uint16_t(jft >> 16), uint16_t(jft + handle));
}

void set_jft_byte(uint16_t handle, uint8_t entry) {
    uint32_t jft = job_file_table();
    poke8(uint16_t(jft >> 16), uint16_t(jft + handle), entry);
}

// Moves an open file's reference into the handle. The first time, the
// handle's own reference goes into the record; after that it belonged to an
// earlier redirection of the same command and is closed.
void redirect_handle(uint16_t handle, uint16_t file, uint16_t& saved) {
    if (saved == NO_ENTRY) saved = jft_byte(handle);
    else dos_close(handle);
    set_jft_byte(handle, jft_byte(file));
    set_jft_byte(file, 0xFF);
}

// The handle's file is closed and the recorded reference is its own again.
void restore_handle(uint16_t handle, uint16_t& saved) {
    if (saved == NO_ENTRY) return;
    dos_close(handle);
    set_jft_byte(handle, uint8_t(saved));
    saved = NO_ENTRY;
}

// The token at the position becomes the file name: quotes go, the entry goes.
// False for a name too long for the field, which is then empty.
bool take_file_name(token_list at, char* field) {
    strip_quotes(*at);
    uint16_t n = at->length;
    bool fits = n < NAME_FIELD;
    if (!fits) n = 0;
    const char* t = token_text(*at);
    for (uint16_t i = 0; i < n; ++i) field[i] = t[i];
    field[n] = 0;
    delete_token(at);
    return fits;
}

// The temporary file's path: the current directory in full, so that the
// file is found again for deletion whatever the commands of the pipeline
// change. In short names, because the service that creates the file takes
// no long ones. An empty path (the current directory) when it is too long.
void temp_directory(char* field) {
    char dir[64];
    field[0] = 0;
    if (!dos_current_directory_short(0, dir).ok) return;
    uint16_t n = text_length(dir);
    if (n + 4 + 13 >= NAME_FIELD) return;
    field[0] = char('A' + dos_current_drive());
    field[1] = ':';
    field[2] = '\\';
    copy_text(field + 3, dir);
    if (n) append_path(field, "");
}

bool fail(uint16_t code) {
    report_dos_error(code);
    return false;
}

bool redirect_output(token_list at, redirect_record& r, bool append) {
    if (!take_file_name(at, r.output_name)) return fail(ERROR_PATH_NOT_FOUND);
    DosResult f = dos_open_create(r.output_name, WRITE_ONLY, 0, append ? OPEN_OR_CREATE : TRUNCATE_OR_CREATE);
    if (!f.ok) return fail(f.value);
    if (append) dos_seek(f.value, 2, 0);
    redirect_handle(1, f.value, r.saved_stdout_entry);
    return true;
}

bool redirect_input(token_list at, redirect_record& r) {
    if (!take_file_name(at, r.input_name)) return fail(ERROR_PATH_NOT_FOUND);
    DosResult f = dos_open_create(r.input_name, READ_ONLY, 0, OPEN_EXISTING);
    if (!f.ok) return fail(f.value);
    redirect_handle(0, f.value, r.saved_stdin_entry);
    return true;
}

bool start_pipe(redirect_record& r) {
    temp_directory(r.output_name);
    DosResult f = dos_create_temp(r.output_name, ATTR_HIDDEN);
    if (!f.ok) return fail(f.value);
    redirect_handle(1, f.value, r.saved_stdout_entry);
    r.redirect_flags |= PIPE_FOLLOWS;
    return true;
}

}  // namespace

uint8_t get_std_entry(uint16_t handle) { return jft_byte(handle); }

void put_back_std_entry(uint16_t handle, uint8_t entry) {
    if (entry == 0xFF || jft_byte(handle) == entry) return;
    // Another handle that refers to the entry lends it through a duplicate,
    // which counts the new reference; only without one is the byte written.
    uint16_t size = peek16(dos_current_psp(), PSP_JFT_SIZE);
    for (uint16_t h = 0; h < size && h < 255; ++h)
        if (h != handle && jft_byte(h) == entry && dos_force_duplicate(h, handle).ok) return;
    dos_close(handle);
    set_jft_byte(handle, entry);
}

void begin_redirections(redirect_record& r) {
    r.saved_stdin_entry = r.saved_stdout_entry = NO_ENTRY;
    r.redirect_flags = 0;
    r.input_name[0] = r.output_name[0] = r.pipe_file_name[0] = 0;
    r.outer = active;
    active = &r;
}

bool apply_redirections(token_list command, redirect_record& r) {
    for (token_list t = command; !token_empty(*t);) {
        char* s = token_text(*t);
        if (t->length == 0 || (s[0] != '>' && s[0] != '<' && s[0] != '|')) {
            ++t;
            continue;
        }
        char symbol = s[0];
        bool append = t->length == 2;   // ">>"
        s[0] = 0;                        // the raw line ends here for the command
        if (symbol == '|') {
            *t = {0, 0};                 // the cut: the next command's tokens follow
            return start_pipe(r);
        }
        delete_token(t);
        bool ok = symbol == '<' ? redirect_input(t, r) : redirect_output(t, r, append);
        if (!ok) return false;
    }
    return true;
}

token_list end_command(token_list command, redirect_record& r) {
    set_paging(false);
    restore_handle(0, r.saved_stdin_entry);
    // The temporary file read is closed now, so it can be deleted.
    if (r.redirect_flags & READS_PIPE) {
        dos_delete_file(r.pipe_file_name);
        r.redirect_flags &= uint16_t(~READS_PIPE);
    }
    if (r.redirect_flags & PIPE_FOLLOWS) {
        r.redirect_flags &= uint16_t(~PIPE_FOLLOWS);
        dos_commit(1);
        dos_seek(1, 0, 0);
        copy_text(r.pipe_file_name, r.output_name);
        r.output_name[0] = 0;
        // The next command reads the file from its start; output is the line's again.
        DosResult input = dos_duplicate(1);
        restore_handle(1, r.saved_stdout_entry);
        if (!input.ok) {
            dos_delete_file(r.pipe_file_name);   // no handle for it: the pipeline ends
            active = r.outer;
            return nullptr;
        }
        redirect_handle(0, input.value, r.saved_stdin_entry);
        r.redirect_flags |= READS_PIPE;
        token_list cut = command;
        while (!token_empty(*cut)) ++cut;
        return cut + 1;
    }
    restore_handle(1, r.saved_stdout_entry);
    active = r.outer;
    return nullptr;
}

redirect_record* active_redirections() { return active; }
void set_active_redirections(redirect_record* r) { active = r; }

namespace {

void delete_pipe_files(const redirect_record& r) {
    if (r.redirect_flags & READS_PIPE) dos_delete_file(r.pipe_file_name);
    if (r.redirect_flags & PIPE_FOLLOWS) dos_delete_file(r.output_name);
}

}  // namespace

void abandon_redirections() {
    for (redirect_record* r = active; r; r = r->outer) {
        restore_handle(0, r->saved_stdin_entry);
        restore_handle(1, r->saved_stdout_entry);
        delete_pipe_files(*r);
    }
    active = nullptr;
}

void forget_redirections(redirect_record* innermost) {
    for (redirect_record* r = innermost; r; r = r->outer) delete_pipe_files(*r);
}
