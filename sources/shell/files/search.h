// The file search helpers over the long-file-name services: probes, searches
// that build each match's full path, names, directories and path parts.
#pragma once
#include <stdint.h>

// The long-file-name find record, as DOS fills it.
struct find_record {
    uint32_t attributes;
    uint8_t creation_time[8];
    uint8_t access_time[8];
    uint8_t write_time[8];    // DOS time in the low word of its first 4 bytes, date in the high
    uint32_t size_high;
    uint32_t size_low;
    uint8_t reserved[8];
    char long_name[260];
    char short_name[14];
} __attribute__((packed));
static_assert(sizeof(find_record) == 0x13E, "find record size");
static_assert(__builtin_offsetof(find_record, write_time) == 0x14 &&
              __builtin_offsetof(find_record, size_low) == 0x20 &&
              __builtin_offsetof(find_record, long_name) == 0x2C &&
              __builtin_offsetof(find_record, short_name) == 0x130, "find record layout");

constexpr uint16_t NO_SEARCH = 0xFFFF;        // a search handle while no search is open
constexpr uint16_t PATH_BUFFER_SIZE = 1024;
constexpr uint8_t ATTR_READ_ONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04, ATTR_LABEL = 0x08,
                  ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20;

struct probe_result {
    bool found;
    uint16_t error;       // the DOS error code when not found
};
probe_result probe_file(const char* pattern, uint8_t allowed, uint8_t required, find_record& record);

struct search_start {
    bool ok;
    uint16_t error;       // on failure
    uint16_t handle;      // NO_SEARCH on failure
    char* name_part;      // where the file-name part starts in the path buffer
};
// path_buffer holds PATH_BUFFER_SIZE bytes.
search_start find_first_with_path(const char* pattern, uint8_t allowed, uint8_t required,
                                  find_record& record, char* path_buffer);
bool find_next_with_path(uint16_t handle, find_record& record, char* name_part);
// Closes the search unless the handle is NO_SEARCH, and sets it to NO_SEARCH.
void close_search(uint16_t& handle);

const char* found_name(const find_record& record);   // the long name, or the short one
// Just after the last backslash or colon of a text, or the text.
const char* after_directory(const char* text);
inline char* after_directory(char* text) { return const_cast<char*>(after_directory(static_cast<const char*>(text))); }
enum class examined_name { long_name, short_name };
bool is_directory(const char* path, find_record& record, examined_name which);

struct path_spec {
    int16_t drive;          // 0 = A, or -1 without a drive letter and colon
    uint16_t has_wildcard;
    uint16_t length;
    uint16_t dir_length;
    uint16_t base_length;
    uint16_t ext_length;
    uint16_t text_offset;   // the examined text, as offset and segment
    uint16_t text_segment;
    uint16_t name;          // the file-name part
    uint16_t ext;           // just after its first dot; 0 without one
};
static_assert(sizeof(path_spec) == 20, "path_spec layout");
bool parse_path_spec(const char* text, uint16_t length, path_spec& parsed);

enum class label_kind { label, none, invalid_drive, failed };
struct volume_label {
    label_kind kind;
    const char* text;       // the label, for label_kind::label
};
// drive: 0 the current drive, 1 A, 2 B ...; 1Ah and above: the drive letter.
volume_label get_volume_label(uint16_t drive, find_record& record);
