// COPY: files byte for byte, one or more sources with wildcards, to a
// directory or a file; sources joined by "+" go into one destination.
#include "file_commands.h"
#include "search.h"
#include "../core/command_memory.h"
#include "../core/dos_calls.h"
#include "../core/redirect.h"
#include "../core/stack_guard.h"
#include "../core/text.h"
#include "../output/output.h"
#include "farmem.h"

namespace {

constexpr uint16_t BLOCK = 8192, SMALLEST_BLOCK = 512;
constexpr uint16_t NO_HANDLE = 0xFFFF;
constexpr uint16_t DEVICE = 0x80;   // device information: a character device
// 716Ch access modes and actions.
constexpr uint16_t READ_ACCESS = 0x0000, WRITE_ACCESS = 0x0001;
constexpr uint16_t OPEN_EXISTING = 0x01, REPLACE_OR_CREATE = 0x12;
// The stack a run needs below a copy buffer taken from the stack: its work
// areas take some 2.5 KB, the deepest calls it makes (the formatter, the
// search and open wrappers) about 400 bytes more.
constexpr uint16_t RUN_STACK = 3584;

// A file as the kernel's system file table knows it. An identity with
// start cluster 0 (a device, or an empty file on a FAT drive) cannot be
// compared: two different empty files would look alike, and an empty file
// copied onto itself loses nothing.
struct file_identity {
    uint16_t handle;   // NO_HANDLE while none is open
    uint16_t drive;
    uint16_t start_cluster;
    uint16_t time;
};

// What a COPY holds, where the Ctrl-C restart finds it: by then the
// command's stack is gone.
struct copy_holdings {
    uint16_t owner;               // the process the handles belong to
    file_identity source, dest;   // dest: the destination opened last
};
copy_holdings held = {0, {NO_HANDLE, 0, 0, 0}, {NO_HANDLE, 0, 0, 0}};

struct copy_run {
    uint16_t buffer_segment, buffer_offset, buffer_size;
    uint16_t search;
    uint16_t count;
    bool dest_is_directory;
    char* dest_name;   // where a source's name goes behind the destination's directory
    find_record record;
    char source_path[PATH_BUFFER_SIZE];
    char dest_path[PATH_BUFFER_SIZE];
};

// The system file table entry behind a handle of the current process: the
// list of lists leads to the first table block; each block holds the far
// address of the next, its entry count, and the entries.
void get_file_identity(uint16_t handle, file_identity& id) {
    id = {handle, 0, 0, 0};
    uint16_t number = get_std_entry(handle);
    Regs r;
    initregs(r);
    r.ah = 0x52;
    intcall(0x21, &r, &r);
    uint32_t block = peek32(r.es, uint16_t(r.bx + 4));
    for (uint16_t blocks = 0; blocks < 256; ++blocks) {   // a looping chain ends too
        uint16_t segment = uint16_t(block >> 16), offset = uint16_t(block);
        if (offset == 0xFFFF) return;
        uint16_t count = peek16(segment, uint16_t(offset + 4));
        if (number < count) {
            uint16_t entry = uint16_t(offset + 6 + number * 0x41);
            uint16_t info = peek16(segment, uint16_t(entry + 0x05));
            if (info & DEVICE) return;
            id.drive = info & 0x3F;
            id.start_cluster = peek16(segment, uint16_t(entry + 0x0B));
            id.time = peek16(segment, uint16_t(entry + 0x0D));
            return;
        }
        number = uint16_t(number - count);
        block = peek32(segment, offset);
    }
}

bool same_file(const file_identity& a, const file_identity& b) {
    if (a.start_cluster == 0 || b.start_cluster == 0) return false;
    return a.time == b.time && a.start_cluster == b.start_cluster && a.drive == b.drive;
}

// The open destination as it stands now: data written since it was made
// gave it its first cluster.
void refresh_destination() {
    if (held.dest.handle != NO_HANDLE) get_file_identity(held.dest.handle, held.dest);
}

// Two names that differ in the case of A to Z only.
bool same_name(const char* a, const char* b) {
    for (; lower_char(*a) == lower_char(*b); ++a, ++b)
        if (!*a) return true;
    return false;
}

// Every handle COPY opened is its own to close, a device's too.
void close_file(uint16_t& handle) {
    if (handle != NO_HANDLE) dos_close(handle);
    handle = NO_HANDLE;
}

// Closed, its identity still recorded: a later source may be it.
void close_destination() {
    refresh_destination();
    close_file(held.dest.handle);
}

bool is_device(uint16_t handle) {
    bool ok;
    return dos_device_info(handle, ok) & DEVICE;
}

// 3Fh or 40h through the copy buffer, which may lie outside the shell's segment.
DosResult transfer(uint8_t service, uint16_t handle, const copy_run& run, uint16_t count) {
    return dos_transfer(service, handle, run.buffer_segment, run.buffer_offset, count);
}

// A destination that did not take all it was given is not a copy: it goes.
bool discard_destination(copy_run& run) {
    bool device = is_device(held.dest.handle);
    close_file(held.dest.handle);
    if (!device) dos_delete_file(run.dest_path);
    return report_error(msg_insufficient_disk_space);
}

bool copy_data(copy_run& run) {
    for (;;) {
        DosResult got = transfer(DOS_READ, held.source.handle, run, run.buffer_size);
        if (!got.ok) return report_error(msg_error_reading);
        if (got.value == 0) return true;
        DosResult put = transfer(DOS_WRITE, held.dest.handle, run, got.value);
        if (!put.ok || put.value < got.value) return discard_destination(run);
    }
}

// A new destination, never the source itself: an existing file is looked
// at before it is replaced.
bool open_destination(copy_run& run) {
    if (run.dest_is_directory) copy_text(run.dest_name, found_name(run.record));
    DosResult existing = dos_open_create(run.dest_path, READ_ACCESS, 0, OPEN_EXISTING);
    if (existing.ok) {
        get_file_identity(existing.value, held.dest);
        close_file(held.dest.handle);
        if (same_file(held.dest, held.source)) return report_error(msg_copy_over_itself);
    }
    DosResult made = dos_open_create(run.dest_path, WRITE_ACCESS, 0, REPLACE_OR_CREATE);
    if (!made.ok) return report_error(msg_cannot_create_destination);
    get_file_identity(made.value, held.dest);
    return !same_file(held.dest, held.source) || report_error(msg_copy_over_itself);
}

// One match, whose full path is in source_path; with append it goes on
// the end of the open destination.
bool copy_match(copy_run& run, bool append) {
    DosResult opened = dos_open_create(run.source_path, READ_ACCESS, 0, OPEN_EXISTING);
    if (!opened.ok) return report_error(msg_file_not_found);
    get_file_identity(opened.value, held.source);
    refresh_destination();
    if (same_file(held.source, held.dest)) return report_error(msg_contents_lost);
    if (!(append && held.dest.handle != NO_HANDLE) && !open_destination(run)) return false;
    if (!is_device(held.source.handle)) {
        print_text(found_name(run.record));
        print_newline();
    }
    if (!copy_data(run)) return false;
    close_file(held.source.handle);
    return true;
}

// Every match of a source pattern, each to a destination of its own; when
// a "+" follows, only the first, and the destination stays open for more.
bool copy_pattern(copy_run& run, const char* pattern, bool joined, bool append) {
    search_start s = find_first_with_path(pattern, 0, 0, run.record, run.source_path);
    run.search = s.handle;
    if (!s.ok) {
        print_text(msg_file_not_found);
        return false;
    }
    do {
        if (!copy_match(run, append)) return false;
        if (joined) break;
        close_destination();
        ++run.count;
    } while (find_next_with_path(run.search, run.record, s.name_part));
    close_search(run.search);
    return true;
}

// The destination file is made under its name as typed, only its
// directory part made full: the full-path service gives the name in upper
// case. Where it made more of the name than its case (a trailing dot
// dropped, say), its form stays.
void keep_typed_name(char* full, const char* typed) {
    char* name = after_directory(full);
    const char* typed_name = after_directory(typed);
    if (same_name(name, typed_name)) copy_text(name, typed_name);
}

// Whether the matched source in source_path is the destination file: the
// same full path, or the same identity.
bool is_destination(copy_run& run, const file_identity& dest) {
    if (same_name(run.source_path, run.dest_path)) return true;
    if (dest.start_cluster == 0) return false;
    DosResult opened = dos_open_create(run.source_path, READ_ACCESS, 0, OPEN_EXISTING);
    if (!opened.ok) return false;
    get_file_identity(opened.value, held.source);
    close_file(held.source.handle);
    return same_file(held.source, dest);
}

// Before anything is made: a source after the first that is the existing
// destination file would be emptied before its turn, or read while it
// grows. Of a pattern with a "+" behind it only the first match counts, as
// in the copy; a pattern that matches nothing ends the look, as it ends
// the copy.
bool later_source_is_destination(token_list args, copy_run& run) {
    if (run.dest_is_directory) return false;
    DosResult d = dos_open_create(run.dest_path, READ_ACCESS, 0, OPEN_EXISTING);
    if (!d.ok) return false;
    get_file_identity(d.value, held.dest);   // held, so that a Ctrl-C closes it
    file_identity dest = held.dest;
    bool device = is_device(held.dest.handle);
    close_file(held.dest.handle);
    held.dest = {NO_HANDLE, 0, 0, 0};
    if (device) return false;
    bool first = true;
    for (token_list a = args; !token_empty(*a); ++a) {
        const char* text = token_text(*a);
        if (text[0] == '+') continue;
        bool joined = !token_empty(a[1]) && token_text(a[1])[0] == '+';
        search_start s = find_first_with_path(text, 0, 0, run.record, run.source_path);
        run.search = s.handle;
        if (!s.ok) return false;
        do {
            if (!first && is_destination(run, dest)) return true;
            first = false;
        } while (!joined && find_next_with_path(run.search, run.record, s.name_part));
        close_search(run.search);
    }
    return false;
}

void run_copy(token_list args, copy_run& run) {
    terminate_tokens(args);
    int16_t n = remove_switch_tokens(args);
    if (n == 0) {
        report_error(msg_invalid_argument_count);
        return;
    }
    const char* dest = ".";
    run.dest_is_directory = true;
    if (n >= 2) {
        token_list last = args + n - 1;
        dest = token_text(*last);
        delete_token(last);
        // A bare drive, or a text ending in a backslash (C:\), names a directory.
        uint16_t length = text_length(dest);
        run.dest_is_directory = (length == 2 && dest[1] == ':') || (length && dest[length - 1] == '\\') ||
                                is_directory(dest, run.record, examined_name::long_name);
    }
    if (!dos_full_path(dest, run.dest_path).ok) {
        report_error(msg_cannot_create_destination);
        return;
    }
    char* end = text_end(run.dest_path);
    if (run.dest_is_directory && end > run.dest_path && end[-1] != '\\') *end++ = '\\';
    *end = 0;
    run.dest_name = end;
    if (!run.dest_is_directory) keep_typed_name(run.dest_path, dest);
    if (later_source_is_destination(args, run)) {
        report_error(msg_contents_lost);
        return;
    }

    bool append = false;
    for (token_list a = args; !token_empty(*a); ++a) {
        const char* text = token_text(*a);
        if (text[0] == '+') {
            append = true;
            continue;
        }
        bool joined = !token_empty(a[1]) && token_text(a[1])[0] == '+';
        if (!copy_pattern(run, text, joined, append)) return;
        append = false;
    }
    if (held.dest.handle != NO_HANDLE) {
        close_destination();
        ++run.count;
    }
    char line[32];
    print_text(format_text(line, "    %5d file(s) copied\r\n", &run.count));
}

__attribute__((noinline)) void copy_through(token_list args, uint16_t segment, uint16_t offset, uint16_t size) {
    copy_run run;
    run.buffer_segment = segment;
    run.buffer_offset = offset;
    run.buffer_size = size;
    run.search = NO_SEARCH;
    run.count = 0;
    run_copy(args, run);
    close_search(run.search);
}

// Without DOS memory the buffer comes from the stack: a whole block where
// the stack has room for it and the run below it, less on the back door's
// smaller stack.
void copy_through_stack(token_list args) {
    uint16_t room = stack_room();
    if (room < RUN_STACK + SMALLEST_BLOCK) {
        report_error(msg_insufficient_memory);
        return;
    }
    uint16_t size = room - RUN_STACK >= BLOCK ? BLOCK : uint16_t((room - RUN_STACK) & ~(SMALLEST_BLOCK - 1));
    char* area = static_cast<char*>(__builtin_alloca(size));
    copy_through(args, own_segment(), offset_of(area), size);
}

}  // namespace

void copy_command(token_list args, int16_t, char*) {
    held = {dos_current_psp(), {NO_HANDLE, 0, 0, 0}, {NO_HANDLE, 0, 0, 0}};
    uint16_t block = take_command_block(BLOCK / 16);
    if (block) copy_through(args, block, 0, BLOCK);
    else copy_through_stack(args);
    abandon_copy();
    give_back_command_block(block);
}

void abandon_copy() {
    // A COPY of a back-door call whose program ended held the program's
    // handles, which went with it.
    if (held.owner != dos_current_psp()) return;
    close_file(held.source.handle);
    close_file(held.dest.handle);
}
