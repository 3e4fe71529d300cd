// DIR's parts and what they share: the values of /A and /O, the work areas
// of one run, the entry layouts, the sort in DOS memory and the walk of /S.
#pragma once
#include <stdint.h>
#include "search.h"
#include "../core/tokens.h"

// The sort keys, numbered by their letters' places in /O's value letters.
enum sort_key : uint8_t { KEY_NAME = 1, KEY_EXTENSION, KEY_FOLDERS_FIRST, KEY_SIZE, KEY_DATE };
constexpr uint8_t SORT_REVERSED = 0x80;   // with a key: "-" went before its letter
constexpr uint8_t SORT_KEYS = 5;          // a letter given twice counts once
// The longest key: the place of "." and "..", then 1 + 11 + 3 + 4 + 4 bytes.
constexpr uint8_t SORT_KEY_SIZE = 24;

// What /A and /O ask for (the last of each on the line counts).
struct dir_options {
    bool every_entry;        // /A given: hidden and system entries are listed too
    uint8_t required;        // the attributes an entry must have
    uint8_t refused;         // and those it must not have
    uint8_t key_count;       // /O: the keys in their order; 0: the order DOS finds them in
    uint8_t keys[SORT_KEYS];
};

// Reads the values of /A and /O off the arguments, before the switches are
// taken out of them; false after reporting a bad value as a bad switch.
bool read_value_switches(token_list args, dir_options& options);

inline bool wanted(const dir_options& o, uint8_t attributes) {
    return (attributes & o.required) == o.required && !(attributes & o.refused);
}

// The entries "." and "..".
inline bool is_dot_entry(const find_record& r) {
    return r.short_name[0] == '.' && (!r.short_name[1] || (r.short_name[1] == '.' && !r.short_name[2]));
}

// The entries of one folder in a DOS block, to be sorted: index words at the
// block's start, the records (key, stamp, size, names) from its end down.
struct sort_area {
    uint16_t segment;        // the block; 0: none
    uint16_t end;            // the paragraph after it
    uint16_t low;            // the record stored last
    uint16_t count;
    uint16_t order;          // where the index in sorted order starts
    uint8_t key_length;
};
// The block for the command's length: as much as DOS gives, up to a limit.
void take_sort_area(sort_area& area);
void give_back_sort_area(sort_area& area);
void clear_sort_area(sort_area& area);
bool add_sort_entry(sort_area& area, const find_record& record, const dir_options& options);   // false: full
void sort_entries(sort_area& area);
// The entry at a place of the sorted order, into the record's fields that DIR shows.
void read_sort_entry(const sort_area& area, uint16_t place, find_record& record);
// The key that orders the entry; gives its length.
uint8_t make_sort_key(uint8_t* key, const find_record& record, const dir_options& options);

enum class dir_layout : uint8_t {
    lines,                   // one line per entry, with its columns
    wide,                    // /W: names in columns
    names,                   // /W /B: one name per line
    paths,                   // /S /B: one full path per line
};

// One line's room: the longest line is a path of /S /B, a folder the search
// reaches (under 260 characters), a backslash, a name of 255 and CR LF.
constexpr uint16_t DIR_LINE_SIZE = 640;

struct dir_run {
    dir_options options;
    dir_layout layout;
    bool lower;              // /L
    bool tree;               // /S
    bool headed;             // the current folder's header line is out (or none is due)
    uint8_t allowed;         // the search's attribute mask
    uint8_t per_line;        // /W: the names a line holds
    uint8_t column;          // /W: the place of the next name on its line
    char* line_end;          // /W: the end of the line so far
    char* name_part;         // in full: just after the listed folder's backslash
    uint32_t count, total;   // the entries listed of the current folder, their bytes
    uint32_t all_count, all_total;   // of every folder listed
    sort_area sort;
    char full[PATH_BUFFER_SIZE];      // the search text
    // The typed pattern while the search text is made; then each line, and
    // behind it, for /S, the name the pattern gives each folder.
    char pattern[PATH_BUFFER_SIZE];
    find_record record;

    char* line() { return pattern; }
    char* folder_pattern() { return pattern + DIR_LINE_SIZE; }
};

// The entries of the search text in full, sorted when /O asks and they fit;
// with /S the folder's header line before them and its count line after
// them. False when the output failed.
bool list_folder(dir_run& run);
// /S: the search text's folder and every folder below it, depth first.
bool walk_tree(dir_run& run);
// One entry in the run's layout; false when the output failed.
bool show_entry(dir_run& run, const find_record& record);
// /W: the last names of the folder, when its last line is not full.
bool end_wide_line(dir_run& run);
// /W: as many names as the screen's width holds, at least one.
uint8_t wide_names_per_line();
