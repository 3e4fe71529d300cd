// REN and RENAME: rename one file, or every match of a pattern by laying
// the new name over each old one. A file never leaves its directory.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

bool renamed(const char* from, const char* to) {
    if (dos_name_call(DOS_RENAME, from, to).ok) return true;
    return report_error(msg_not_found_or_exists);
}

}  // namespace

void overlay_name(char* name, const char* pattern) {
    const char* end = text_end(name);
    for (; *pattern && *pattern != '*'; ++pattern, ++name) {
        if (*pattern != '?') *name = *pattern;
        else if (name >= end) break;   // it keeps the zero there: the name ends
    }
    if (name >= end) *name = 0;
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
    // The new name goes behind the old one's directory part, so that the
    // rename service, which takes a bare name in the current directory,
    // leaves the file where it is.
    char target[PATH_BUFFER_SIZE];
    if (!old_spec.has_wildcard && !new_spec.has_wildcard) {
        copy_text(target, old_name);
        copy_text(target + old_spec.dir_length, new_name);
        renamed(old_name, target);
        return;
    }
    find_record record;
    char path[PATH_BUFFER_SIZE];
    search_start s = find_first_with_path(old_name, 0, 0, record, path);
    if (!s.ok) {
        report_error(msg_no_files_found);
        return;
    }
    uint16_t handle = s.handle;
    // find_first_with_path left room behind the directory part for the
    // longest name, and so for the overlay too.
    char* target_name = target + (s.name_part - path);
    do {
        copy_text(target, path);
        overlay_name(target_name, new_name);
    } while (renamed(path, target) && find_next_with_path(handle, record, s.name_part));
    close_search(handle);
}
