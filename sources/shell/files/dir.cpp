// DIR: the volume and directory lines, the entries of a folder (with /S,
// of every folder below it too) in the layout and order the switches ask
// for, and the totals with the drive's free space.
#include <stddef.h>
#include "dir_listing.h"
#include "file_commands.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

extern "C" switch_entry dir_switches[];   // dir_switches.S

namespace {

enum { SWITCH_P, SWITCH_W, SWITCH_A, SWITCH_O, SWITCH_S, SWITCH_L, SWITCH_B };

const char every_name[] = "*.*";
const char sort_too_small[] = "not enough memory to sort, listed unsorted";
const char all_folders_line[] = "Total files listed:\r\n";

// The extended free space record of 7303h.
struct free_space_record {
    uint16_t size;
    uint16_t version;
    uint32_t sectors_per_cluster;
    uint32_t bytes_per_sector;
    uint32_t free_clusters;
    uint32_t total_clusters;
    uint32_t free_sectors;
    uint8_t rest[20];
} __attribute__((packed));
static_assert(sizeof(free_space_record) == 0x2C && offsetof(free_space_record, bytes_per_sector) == 0x08 &&
              offsetof(free_space_record, free_sectors) == 0x14, "free space record layout");

// 7303h for the drive's root, the form the service documents. False when
// DOS gives no figures: a DOS without the service answers with the carry
// clear and the record untouched.
bool free_space(char letter, free_space_record& record) {
    char root[] = "?:\\";
    root[0] = letter;
    record.bytes_per_sector = 0;
    Regs r;
    initregs(r);
    r.ax = 0x7303;
    r.cx = sizeof record;
    r.dx = offset_of(root);
    r.di = offset_of(&record);
    return dos_call(r).ok && uint16_t(record.bytes_per_sector);
}

// The "Directory of" line, which names the directory of the search text:
// C:\WORK for C:\WORK\*.*, C: for C:\*.*.
void print_directory_line(char* full, char* line) {
    char* cut = nullptr;
    for (char* p = full; *p; ++p)
        if (*p == '\\') cut = p;
    if (cut) *cut = 0;
    print_text(format_text(line, " Directory of %s\r\n\r\n", full));
    if (cut) *cut = '\\';
}

void print_count_line(uint32_t count, uint32_t total, char* line) {
    print_text(format_text(line, "    %5ld file(s) %13,ld bytes\r\n", &count, &total));
}

// Out of line, as are the sort's steps and the walk's search for the next
// folder: their frames then stay off the deepest path, which runs through
// each entry's line.
__attribute__((noinline)) void print_totals(char letter, uint32_t count, uint32_t total, char* line) {
    print_count_line(count, total, line);
    free_space_record space;
    // Without figures from DOS the free space is not guessed at.
    if (!free_space(letter, space)) return;
    uint32_t sectors = space.free_sectors;
    if (sectors < 0x100000) {
        uint32_t bytes = multiply32(sectors, uint16_t(space.bytes_per_sector));
        format_text(line, "                  %13,ld bytes free\r\n", &bytes);
    } else {
        uint32_t megabytes = sectors / 2048;   // 512-byte sectors
        uint16_t hundredths = 0;
        format_text(line, "                  %9,ld.%2zd MB free\r\n", &megabytes, &hundredths);
    }
    print_text(line);
}

// With /S, the folder's header line before the first line about it.
void open_folder(dir_run& run) {
    if (run.headed) return;
    run.headed = true;
    print_directory_line(run.full, run.line());
}

bool show(dir_run& run, const find_record& record) {
    open_folder(run);
    return show_entry(run, record);
}

// Each wanted entry of the search text, in the order DOS finds them: into
// the sort's block (false when it is full) or shown (false when the output
// failed).
bool pass_entries(dir_run& run, bool into_sort) {
    find_record& record = run.record;
    DosResult found = dos_find_first(run.full, run.allowed, 0, &record);
    uint16_t handle = found.ok ? found.value : NO_SEARCH;
    bool ok = true;
    while (found.ok) {
        if (wanted(run.options, uint8_t(record.attributes)) &&
            !(ok = into_sort ? add_sort_entry(run.sort, record, run.options) : show(run, record)))
            break;
        found = dos_find_next(handle, &record);
    }
    close_search(handle);
    return ok;
}

__attribute__((noinline)) bool list_sorted(dir_run& run) {
    sort_entries(run.sort);
    for (uint16_t i = 0; i < run.sort.count; ++i) {
        read_sort_entry(run.sort, i, run.record);
        if (!show(run, run.record)) return false;
    }
    return true;
}

}  // namespace

bool list_folder(dir_run& run) {
    run.count = run.total = 0;
    run.column = 0;
    run.line_end = run.line();
    run.headed = !run.tree || run.layout == dir_layout::paths;
    bool sorted = false;
    if (run.options.key_count) {
        clear_sort_area(run.sort);
        sorted = pass_entries(run, true);
        if (!sorted) {   // said under the folder's header
            open_folder(run);
            report_error(sort_too_small);
        }
    }
    bool ok = sorted ? list_sorted(run) : pass_entries(run, false);
    ok = ok && end_wide_line(run);
    if (ok && run.tree && run.count && run.layout != dir_layout::paths) {
        print_count_line(run.count, run.total, run.line());
        print_newline();
    }
    run.all_count += run.count;
    run.all_total += run.total;
    return ok;
}

void dir_command(token_list args, int16_t, char*) {
    dir_run run;
    if (!read_value_switches(args, run.options)) return;
    validation v = validate_arguments(args, 0, 1, dir_switches);
    if (!v.ok) return;
    set_paging(switch_given(dir_switches[SWITCH_P]));
    uint8_t drive_count = dos_select_drive(dos_current_drive());

    // The argument comes from a command line of at most 255 characters, so
    // the texts below stay far inside their buffers.
    char* pattern = run.pattern;
    char* full = run.full;
    find_record& record = run.record;
    path_spec parsed;
    char* end = copy_text(pattern, v.count ? token_text(args[0]) : every_name);
    if (end > pattern && end[-1] == ':') copy_text(end, every_name);
    parse_path_spec(pattern, 0, parsed);
    if (parsed.drive != -1 && parsed.drive >= drive_count) {
        report_error(msg_invalid_drive);
        return;
    }
    if (!dos_full_path(pattern, full).ok && !dos_full_path(every_name, full).ok) copy_text(full, "\\");
    char letter = full[0];
    if (uint8_t(letter - 'A') >= drive_count) {
        report_error(msg_invalid_drive);
        return;
    }
    // A directory named without wildcards is listed whole; so is a root
    // (C:\, \, or .. that leads there), whose full path ends in its backslash.
    if (!parse_path_spec(full, 0, parsed) &&
        (parsed.name == offset_of(text_end(full)) || is_directory(full, record, examined_name::short_name))) {
        copy_text(pattern, full);
        append_path(pattern, every_name);
    }
    if (!dos_full_path(pattern, full).ok) copy_text(full, pattern);

    // The pattern is not needed from here on: its buffer holds each line.
    bool bare = switch_given(dir_switches[SWITCH_B]), wide = switch_given(dir_switches[SWITCH_W]);
    run.tree = switch_given(dir_switches[SWITCH_S]);
    run.lower = switch_given(dir_switches[SWITCH_L]);
    run.layout = bare && run.tree ? dir_layout::paths
               : bare && wide     ? dir_layout::names
               : wide             ? dir_layout::wide
                                  : dir_layout::lines;
    run.allowed = run.options.every_entry ? ATTR_DIRECTORY | ATTR_HIDDEN | ATTR_SYSTEM : ATTR_DIRECTORY;
    run.per_line = wide_names_per_line();
    run.name_part = full;
    for (char* p = full; *p; ++p)
        if (*p == '\\') run.name_part = p + 1;
    run.all_count = run.all_total = 0;
    char* line = run.line();
    if (!bare) {
        if (!show_volume_label(letter, record)) return;
        if (!run.tree) print_directory_line(full, line);
    }

    if (run.options.key_count) take_sort_area(run.sort);
    bool ok = run.tree ? walk_tree(run) : list_folder(run);
    if (run.options.key_count) give_back_sort_area(run.sort);
    if (!ok) return;
    if (run.all_count == 0) {
        if (run.tree && !bare) print_directory_line(full, line);
        print_text(msg_no_files_found);
        return;
    }
    if (run.layout >= dir_layout::names) return;
    if (run.tree) print_text(all_folders_line);
    print_totals(letter, run.all_count, run.all_total, line);
}
