// DIR's entries in their layouts: the line with its columns, the wide
// layout's names, a bare name or full path per line.
#include "dir_listing.h"
#include "farmem.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

constexpr uint8_t WIDE_COLUMN = 16;
const char line_end[] = "\r\n";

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
void format_entry(char* line, const find_record& record) {
    char name[sizeof record.short_name];
    const char* s = record.short_name;
    const char* ext = "";
    if (*s == '.') {   // "." and ".." stand whole
        copy_text(name, s);
    } else {
        char* d = name;
        while (*s && *s != '.') *d++ = *s++;
        *d = 0;
        if (*s) ext = s + 1;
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

bool print_line(dir_run& run) {
    if (run.lower) lower_text(run.line());
    return print_text(run.line());
}

// /W: the 8.3 name, a folder's in brackets, in its column; a full line goes out.
bool add_wide_name(dir_run& run, const find_record& record) {
    char* p = run.line_end;
    // Each name starts at its column; the blanks go only between names, so
    // that no line ends in blanks or reaches the screen's last column.
    for (char* column = run.line() + run.column * WIDE_COLUMN; p < column;) *p++ = ' ';
    bool folder = record.attributes & ATTR_DIRECTORY;
    if (folder) *p++ = '[';
    p = copy_text(p, record.short_name);
    if (folder) *p++ = ']';
    run.line_end = p;
    if (++run.column < run.per_line) return true;
    return end_wide_line(run);
}

// /W /B and /S /B: the name or the full path, without "." and "..".
bool show_bare(dir_run& run, const find_record& record) {
    if (is_dot_entry(record)) return true;
    ++run.count;
    char* p = run.line();
    if (run.layout == dir_layout::paths) {
        uint16_t folder = uint16_t(run.name_part - run.full);
        __builtin_memcpy(p, run.full, folder);
        p += folder;
    }
    copy_text(copy_text(p, found_name(record)), line_end);
    return print_line(run);
}

}  // namespace

uint8_t wide_names_per_line() {
    // The BIOS's count of the screen's columns; into a file as well.
    uint16_t fit = peek16(0x40, 0x4A) / WIDE_COLUMN;
    constexpr uint16_t most = DIR_LINE_SIZE / WIDE_COLUMN - 1;   // a line and its end fit the buffer
    return uint8_t(fit == 0 ? 1 : fit < most ? fit : most);
}

bool end_wide_line(dir_run& run) {
    if (!run.column) return true;
    copy_text(run.line_end, line_end);
    run.column = 0;
    run.line_end = run.line();
    return print_line(run);
}

bool show_entry(dir_run& run, const find_record& record) {
    if (run.layout >= dir_layout::names) return show_bare(run, record);
    ++run.count;
    if (!(record.attributes & ATTR_DIRECTORY)) run.total += record.size_low;
    if (run.layout == dir_layout::wide) return add_wide_name(run, record);
    format_entry(run.line(), record);
    return print_line(run);
}
