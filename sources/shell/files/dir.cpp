// DIR: the volume and directory lines, one line per entry in the order DOS
// finds them, and the totals with the drive's free space.
#include <stddef.h>
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

extern "C" switch_entry dir_switches[];   // dir_switches.S

namespace {

enum { SWITCH_P, SWITCH_W, SWITCH_A, SWITCH_O, SWITCH_S, SWITCH_L, SWITCH_B };

const char every_name[] = "*.*";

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

// Two digits of a number below 100, then the character after them.
char* two_digits(char* out, uint16_t n, char after) {
    out[0] = char('0' + n / 10);
    out[1] = char('0' + n % 10);
    out[2] = after;
    return out + 3;
}

// A leading zero shows as a blank.
void blank_leading_zero(char* text) {
    if (text[0] == '0') text[0] = ' ';
}

// "mm-dd-yy", the year within its century.
void dir_date_text(uint16_t date, char* out) {
    char* p = two_digits(out, date >> 5 & 0x0F, '-');
    p = two_digits(p, date & 0x1F, '-');
    two_digits(p, uint16_t(((date >> 9) + 80) % 100), 0);
    blank_leading_zero(out);
}

// "hh:mma", a for morning and p for afternoon: hours 13 and later count
// from 1 again; 12 and 0 stay as they are.
void dir_time_text(uint16_t time, char* out) {
    uint16_t hour = time >> 11;
    char letter = 'a';
    if (hour >= 13) {
        hour = uint16_t(hour - 12);
        letter = 'p';
    }
    *two_digits(two_digits(out, hour, ':'), time >> 5 & 0x3F, letter) = 0;
    blank_leading_zero(out);
}

// One entry's line: the short name split into its columns, the size or the
// directory mark, the creation stamp and the long name.
void format_entry(char* line, find_record& record) {
    char name[sizeof record.short_name];
    copy_text(name, record.short_name);
    const char* ext = "";
    if (name[0] != '.') {   // "." and ".." stand whole
        for (char* p = name; *p; ++p) {
            if (*p == '.') {
                *p = 0;
                ext = p + 1;
                break;
            }
        }
    }
    uint16_t stamp[2];   // the DOS time, then the date
    __builtin_memcpy(stamp, record.creation_time, sizeof stamp);
    char date[9], time[7];
    dir_date_text(stamp[1], date);
    dir_time_text(stamp[0], time);
    if (record.attributes & ATTR_DIRECTORY)
        format_text(line, "%8s %3s <DIR>     %s %s %s\r\n", name, ext, date, time, record.long_name);
    else
        format_text(line, "%8s %3s %9,ld %s %s %s\r\n", name, ext, &record.size_low, date, time, record.long_name);
}

// The volume line and the "Directory of" line, which names the directory
// of the search text: C:\WORK for C:\WORK\*.*, C: for C:\*.*.
bool print_header(char letter, char* full, char* line, find_record& record) {
    if (!show_volume_label(letter, record)) return false;
    char* cut = nullptr;
    for (char* p = full; *p; ++p)
        if (*p == '\\') cut = p;
    if (cut) *cut = 0;
    print_text(format_text(line, " Directory of %s\r\n\r\n", full));
    if (cut) *cut = '\\';
    return true;
}

void print_totals(char letter, uint16_t count, uint32_t total, char* line) {
    print_text(format_text(line, "    %5d file(s) %13,ld bytes\r\n", &count, &total));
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

}  // namespace

void dir_command(token_list args, int16_t, char*) {
    validation v = validate_arguments(args, 0, 1, dir_switches);
    if (!v.ok) return;
    set_paging(switch_given(dir_switches[SWITCH_P]));
    uint8_t drive_count = dos_select_drive(dos_current_drive());

    // The argument comes from a command line of at most 255 characters, so
    // the texts below stay far inside their buffers.
    char pattern[PATH_BUFFER_SIZE], full[PATH_BUFFER_SIZE];
    find_record record;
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
    char* line = pattern;
    if (!switch_given(dir_switches[SWITCH_B]) && !print_header(letter, full, line, record)) return;

    uint16_t count = 0;
    uint32_t total = 0;
    DosResult found = dos_find_first(full, ATTR_DIRECTORY, 0, &record);
    uint16_t handle = found.ok ? found.value : NO_SEARCH;
    while (found.ok) {
        ++count;
        if (!(record.attributes & ATTR_DIRECTORY)) total += record.size_low;
        format_entry(line, record);
        if (switch_given(dir_switches[SWITCH_L])) lower_text(line);
        if (!print_text(line)) {
            close_search(handle);
            return;
        }
        found = dos_find_next(handle, &record);
    }
    close_search(handle);
    if (count == 0) {
        print_text(msg_no_files_found);
        return;
    }
    print_totals(letter, count, total, line);
}
