// Drives the shell's file search helpers on typed lines, one operation per
// line: the first character picks it, the rest (after one blank) is its text.
//   f PATTERN  find_first_with_path and find_next_with_path (files and
//              directories): each match's full path
//   p PATTERN  probe_file on ordinary files
//   d PATH     is_directory, examining the long and then the short name
//   s TEXT     parse_path_spec
//   v DRIVE    get_volume_label of a letter, or of a number 0 to 9
// An empty line ends.
#include "../../sources/shell/files/search.cpp"
#include "../../sources/shell/core/dos_calls.cpp"
#include "../../sources/shell/core/text.cpp"
#include "sh_util.h"

namespace {

find_record record;
char path_buffer[PATH_BUFFER_SIZE];

void field(const char* name, int32_t v) {
    out(name);
    out_number(v);
    out(" ");
}

void list(const char* pattern) {
    search_start s = find_first_with_path(pattern, ATTR_DIRECTORY, 0, record, path_buffer);
    if (!s.ok) {
        field("error ", s.error);
        field("handle ", s.handle);
        out("\r\n");
        return;
    }
    uint16_t handle = s.handle;
    do {
        out(path_buffer);
        out("\r\n");
    } while (find_next_with_path(handle, record, s.name_part));
    close_search(handle);
    field("end, handle ", handle);
    out("\r\n");
}

void show_path_parts(const char* text) {
    path_spec p;
    bool wild = parse_path_spec(text, 0, p);
    uint16_t start = offset_of(text);
    field("drive", p.drive);
    field("wild", p.has_wildcard);
    field("result", wild);
    field("len", p.length);
    field("dir", p.dir_length);
    field("ext_len", p.ext_length);
    field("name@", p.name - start);
    field("ext@", p.ext ? p.ext - start : -1);
    if (p.ext) field("base", p.base_length);
    out("\r\n");
}

void label(const char* text) {
    uint16_t drive = text[0] >= '0' && text[0] <= '9' ? uint16_t(text[0] - '0') : uint16_t(uint8_t(text[0]));
    volume_label v = get_volume_label(drive, record);
    if (v.kind == label_kind::label) {
        out("label [");
        out(v.text);
        out("]\r\n");
    } else {
        out(v.kind == label_kind::none ? "no label\r\n" : "invalid drive\r\n");
    }
}

}  // namespace

extern "C" void dos_main() {
    static uint8_t input[258];
    for (;;) {
        uint8_t n = read_typed_line(input);
        if (n == 0) break;
        char* text = reinterpret_cast<char*>(input + 2);
        text[n] = 0;
        const char* arg = n > 2 ? text + 2 : text + n;
        switch (text[0]) {
        case 'f': list(arg); break;
        case 'p': {
            probe_result p = probe_file(arg, 0, 0, record);
            if (p.found) {
                out("found ");
                out(found_name(record));
                out("\r\n");
            } else {
                field("error", p.error);
                out("\r\n");
            }
            break;
        }
        case 'd':
            field("long", is_directory(arg, record, examined_name::long_name));
            field("short", is_directory(arg, record, examined_name::short_name));
            out("\r\n");
            break;
        case 's': show_path_parts(arg); break;
        case 'v': label(arg); break;
        }
    }
    dos_exit(0);
}
