// Redirection of standard input and output, and pipes, around a command.
#include "redirect.h"
#include "dos_calls.h"
#include "farmem.h"
#include "psp.h"
#include "output/output.h"
#include "text.h"

namespace {

constexpr uint16_t PSP_JFT_SIZE = offsetof(ProgramPrefix, handle_count);
constexpr uint16_t PSP_JFT_POINTER = offsetof(ProgramPrefix, handle_table);
// 716Ch modes and actions.
constexpr uint16_t READ_ONLY = 0x0000, WRITE_ONLY = 0x0001;
constexpr uint16_t OPEN_EXISTING = 0x01, TRUNCATE_OR_CREATE = 0x12, OPEN_OR_CREATE = 0x11;
constexpr uint16_t ATTR_HIDDEN = 0x02;
constexpr uint16_t ERROR_PATH_NOT_FOUND = 3;

redirect_record* active = nullptr;

// The current process's job file table. A step fetches it before its DOS
// call, so that the byte moves after the call make no DOS call between them:
// a Ctrl-C comes only at a DOS call, and the clean-up then finds every file
// either in a handle or in the record.
struct job_file_table {
    uint16_t segment, offset;
    uint8_t get(uint16_t handle) const { return peek8(segment, uint16_t(offset + handle)); }
    void put(uint16_t handle, uint8_t entry) const { poke8(segment, uint16_t(offset + handle), entry); }
};

job_file_table current_table() {
    uint32_t p = peek32(dos_current_psp(), PSP_JFT_POINTER);
    return {uint16_t(p >> 16), uint16_t(p)};
}

// Moves an open file's reference into the handle. The first time, the
// handle's own reference goes into the record. After that the handle holds
// an earlier redirection of the same command: that file's reference moves
// to the new file's handle, which is closed (and named in the record while
// it is, for a Ctrl-C at the close).
void redirect_handle(const job_file_table& jft, uint16_t handle, uint16_t file, uint16_t& saved,
                     redirect_record& r) {
    uint8_t replaced = jft.get(handle);
    jft.put(handle, jft.get(file));
    if (saved == NO_ENTRY) {
        saved = replaced;
        jft.put(file, 0xFF);
        return;
    }
    jft.put(file, replaced);
    r.closing_handle = file;
    dos_close(file);
    r.closing_handle = NO_ENTRY;
}

// The handle's file is closed and the recorded reference is its own again.
void restore_handle(uint16_t handle, uint16_t& saved) {
    if (saved == NO_ENTRY) return;
    job_file_table jft = current_table();
    dos_close(handle);
    jft.put(handle, uint8_t(saved));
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
    job_file_table jft = current_table();
    DosResult f = dos_open_create(r.output_name, WRITE_ONLY, 0, append ? OPEN_OR_CREATE : TRUNCATE_OR_CREATE);
    if (!f.ok) return fail(f.value);
    redirect_handle(jft, 1, uint16_t(f.value), r.saved_stdout_entry, r);
    if (append) dos_seek(1, 2, 0);
    return true;
}

bool redirect_input(token_list at, redirect_record& r) {
    if (!take_file_name(at, r.input_name)) return fail(ERROR_PATH_NOT_FOUND);
    job_file_table jft = current_table();
    DosResult f = dos_open_create(r.input_name, READ_ONLY, 0, OPEN_EXISTING);
    if (!f.ok) return fail(f.value);
    redirect_handle(jft, 0, uint16_t(f.value), r.saved_stdin_entry, r);
    return true;
}

bool start_pipe(redirect_record& r) {
    temp_directory(r.output_name);
    job_file_table jft = current_table();
    DosResult f = dos_create_temp(r.output_name, ATTR_HIDDEN);
    if (!f.ok) return fail(f.value);
    r.redirect_flags |= PIPE_FOLLOWS;   // the file exists from here on
    redirect_handle(jft, 1, uint16_t(f.value), r.saved_stdout_entry, r);
    return true;
}

}  // namespace

uint8_t get_std_entry(uint16_t handle) { return current_table().get(handle); }

void put_back_std_entry(uint16_t handle, uint8_t entry) {
    job_file_table jft = current_table();
    if (entry == 0xFF || jft.get(handle) == entry) return;
    // Another handle that refers to the entry lends it through a duplicate,
    // which counts the new reference; only without one is the byte written.
    uint16_t size = peek16(dos_current_psp(), PSP_JFT_SIZE);
    for (uint16_t h = 0; h < size && h < 255; ++h)
        if (h != handle && jft.get(h) == entry && dos_force_duplicate(h, handle).ok) return;
    dos_close(handle);
    jft.put(handle, entry);
}

void begin_redirections(redirect_record& r) {
    r.saved_stdin_entry = r.saved_stdout_entry = NO_ENTRY;
    r.redirect_flags = 0;
    r.closing_handle = NO_ENTRY;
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
        dos_commit(1);
        dos_seek(1, 0, 0);
        copy_text(r.pipe_file_name, r.output_name);
        // The next command reads the file from its start, and output is the
        // line's again: the file's reference moves from handle 1 to handle 0
        // and the line's output back into handle 1, with no DOS call between
        // the moves and the flags that tell the clean-up where things are.
        job_file_table jft = current_table();
        r.saved_stdin_entry = jft.get(0);
        jft.put(0, jft.get(1));
        jft.put(1, uint8_t(r.saved_stdout_entry));
        r.saved_stdout_entry = NO_ENTRY;
        r.redirect_flags = uint16_t((r.redirect_flags & ~PIPE_FOLLOWS) | READS_PIPE);
        r.output_name[0] = 0;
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
        if (r->closing_handle != NO_ENTRY) dos_close(r->closing_handle);
        restore_handle(0, r->saved_stdin_entry);
        restore_handle(1, r->saved_stdout_entry);
        delete_pipe_files(*r);
    }
    active = nullptr;
}

void forget_redirections(redirect_record* innermost) {
    for (redirect_record* r = innermost; r; r = r->outer) delete_pipe_files(*r);
}
