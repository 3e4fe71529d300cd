// REN and RENAME: rename one file, or every match of a pattern by laying
// the new name over each old one. A file never leaves its directory.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

// The renamed file's full path: the directory part of its old path (the
// first dir_length characters), then the new name.
char* put_target(char* target, const char* old_path, uint16_t dir_length, const char* name) {
    for (uint16_t i = 0; i < dir_length; ++i) target[i] = old_path[i];
    return copy_text(target + dir_length, name);
}

bool renamed(const char* from, const char* to) {
    if (dos_rename(from, to).ok) return true;
    return report_error(msg_not_found_or_exists);
}

}  // namespace

void overlay_name(char* name, const char* pattern) {
    for (; *pattern && *pattern != '*'; ++pattern, ++name)
        if (*pattern != '?') *name = *pattern;
}

void rename_command(token_list args, int16_t count, char* first) {
    if (!validate_arguments(args, 2, 2, nullptr).ok) {
        report_error(msg_not_found_or_exists);
        return;
    }
    const char* old_name = token_text(args[0]);
    const char* new_name = token_text(args[1]);
    path_spec new_spec, old_spec;
    parse_path_spec(new_name, 0, new_spec);
    if (new_spec.dir_length) {
        report_error(msg_not_found_or_exists);
        return;
    }
    parse_path_spec(old_name, 0, old_spec);
    find_record record;
    char path[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
    if (!old_spec.has_wildcard && !new_spec.has_wildcard) {
        put_target(target, old_name, old_spec.dir_length, new_name);
        renamed(old_name, target);
        return;
    }
    search_start s = find_first_with_path(old_name, 0, 0, record, path);
    if (!s.ok) {
        report_error(msg_no_files_found);
        return;
    }
    uint16_t handle = s.handle;
    do {
        // find_first_with_path left room behind the directory part for the
        // longest name, which the overlay finds zero beyond its end.
        uint16_t dir_length = uint16_t(s.name_part - path);
        char* name_end = put_target(target, path, dir_length, s.name_part);
        while (name_end < target + dir_length + sizeof record.long_name) *name_end++ = 0;
        overlay_name(target + dir_length, new_name);
    } while (renamed(path, target) && find_next_with_path(handle, record, s.name_part));
    close_search(handle);
}
