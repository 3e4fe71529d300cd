// The file search helpers over the long-file-name services.
#include "search.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "farmem.h"
#include "../output/output.h"

namespace {

// The last byte that the path buffer may hold a character in.
constexpr uint16_t PATH_LIMIT = PATH_BUFFER_SIZE - 1;

// Copies a text to the place in the path buffer, cut at the buffer's end.
void put_name(char* path_buffer, char* at, const char* name) {
    char* end = path_buffer + PATH_LIMIT;
    while (*name && at < end) *at++ = *name++;
    *at = 0;
}

char volume_pattern[] = "c:\\*.*";

}  // namespace

const char* after_directory(const char* text) {
    const char* name = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    return name;
}

probe_result probe_file(const char* pattern, uint8_t allowed, uint8_t required, find_record& record) {
    DosResult r = dos_find_first(pattern, allowed, required, &record);
    if (!r.ok) return {false, r.value};
    dos_find_close(r.value);
    return {true, 0};
}

search_start find_first_with_path(const char* pattern, uint8_t allowed, uint8_t required,
                                  find_record& record, char* path_buffer) {
    path_buffer[0] = 0;
    char* name_part;
    if (dos_full_path(pattern, path_buffer).ok && path_buffer[0]) {
        name_part = path_buffer;
        for (char* p = path_buffer; *p && p < path_buffer + PATH_LIMIT; ++p)
            if (*p == '\\') name_part = p + 1;
    } else {
        // DOS could not name the full path: the pattern's own directory part.
        put_name(path_buffer, path_buffer, pattern);
        name_part = after_directory(path_buffer);
    }
    // Room behind the directory part for any name a search can find.
    if (name_part > path_buffer + PATH_BUFFER_SIZE - sizeof record.long_name)
        return {false, 0x03, NO_SEARCH, name_part};
    DosResult r = dos_find_first(pattern, allowed, required, &record);
    if (!r.ok) return {false, r.value, NO_SEARCH, name_part};
    copy_text(name_part, found_name(record));
    return {true, 0, r.value, name_part};
}

bool find_next_with_path(uint16_t handle, find_record& record, char* name_part) {
    if (!dos_find_next(handle, &record).ok) return false;
    // find_first_with_path left room for the longest name behind name_part.
    copy_text(name_part, found_name(record));
    return true;
}

void close_search(uint16_t& handle) {
    if (handle != NO_SEARCH) dos_find_close(handle);
    handle = NO_SEARCH;
}

const char* found_name(const find_record& record) {
    return record.long_name[0] ? record.long_name : record.short_name;
}

bool is_directory(const char* path, find_record& record, examined_name which) {
    DosResult r = dos_find_first(path, ATTR_DIRECTORY, ATTR_DIRECTORY, &record);
    if (!r.ok) return false;
    uint16_t handle = r.value;
    bool directory = false;
    for (;;) {
        if (!(record.attributes & ATTR_DIRECTORY)) break;
        const char* name = which == examined_name::long_name ? record.long_name : record.short_name;
        if (name[0] != '.') {
            directory = true;
            break;
        }
        if (!dos_find_next(handle, &record).ok) break;
    }
    close_search(handle);
    return directory;
}

bool parse_path_spec(const char* text, uint16_t length, path_spec& parsed) {
    parsed = path_spec{};
    if (length == 0) length = text_length(text);
    uint16_t start = offset_of(text);
    parsed.text_offset = start;
    parsed.text_segment = own_segment();
    parsed.length = length;
    parsed.drive = -1;
    if (length >= 2 && text[1] == ':') parsed.drive = int16_t((text[0] & 0x1F) - 1);
    parsed.name = start;
    for (uint16_t i = length; i-- > 0;) {
        char c = text[i];
        if (c == '?' || c == '*') {
            parsed.has_wildcard = 1;
        } else if (c == '.') {
            parsed.ext = uint16_t(start + i + 1);
            parsed.ext_length = uint16_t(length - i - 1);
        } else if (c == '\\' || c == ':') {
            parsed.name = uint16_t(start + i + 1);
            break;
        }
    }
    parsed.dir_length = uint16_t(parsed.name - start);
    parsed.base_length = uint16_t(parsed.ext - parsed.name - 1);
    return parsed.has_wildcard == 1;
}

volume_label get_volume_label(uint16_t drive, find_record& record) {
    char letter;
    if (drive < 0x1A) {
        if (drive == 0) drive = uint16_t(dos_current_drive() + 1);
        letter = char(0x60 + drive);
    } else {
        letter = char(drive);
    }
    volume_pattern[0] = letter;
    record.long_name[0] = 0;
    record.short_name[0] = 0;
    probe_result p = probe_file(volume_pattern, ATTR_LABEL, ATTR_LABEL, record);
    if (p.found) return {label_kind::label, record.short_name};
    if (p.error == 0x0F || p.error == 0x03) return {label_kind::invalid_drive, nullptr};
    if (p.error == DOS_CRITICAL_FAIL) return {label_kind::failed, nullptr};
    return {label_kind::none, nullptr};
}
