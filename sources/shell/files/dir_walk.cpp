// DIR /S: the listed folder and every folder below it, depth first, the
// folders of each in the order of the listing. The walk keeps no stack:
// the path in the search text is its only state, and the folder that comes
// after one is found again among its parent's folders.
#include "dir_listing.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

const char path_too_long[] = "path too long - ";
const char every_folder[] = "\\*.*";
constexpr uint16_t NO_PLACE = 0xFFFF;

// The longest path DOS takes on the drive, its NUL counted (71A0h gives it;
// 260 where DOS does not say).
__attribute__((noinline)) uint16_t longest_path(char letter) {
    char root[] = "?:\\";
    root[0] = letter;
    char system_name[16];
    Regs r;
    initregs(r);
    r.ax = 0x71A0;
    r.cx = sizeof system_name;
    r.dx = offset_of(root);
    r.di = offset_of(system_name);
    return dos_call(r).ok && r.dx ? r.dx : 260;
}

bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The next folder in the search of the folders below the search text's
// folder (the first while handle is NO_SEARCH), passing over "." and "..";
// false, with the search closed, when there is none.
bool next_folder(dir_run& run, uint16_t& handle) {
    find_record& r = run.record;
    for (;;) {
        DosResult found = handle == NO_SEARCH ? dos_find_first(run.full, run.allowed, ATTR_DIRECTORY, &r)
                                              : dos_find_next(handle, &r);
        if (!found.ok) {
            close_search(handle);
            return false;
        }
        if (handle == NO_SEARCH) handle = found.value;
        if ((r.attributes & ATTR_DIRECTORY) && !is_dot_entry(r)) return true;
    }
}

// Behind the backslash at end, the name of the folder below the folder
// ending there that the walk takes after the one named after (none: the
// first): the next one DOS finds, or, sorted, the next in the sort's order,
// where equal keys go by the order DOS finds them in. False when none is left.
__attribute__((noinline)) bool next_subfolder(dir_run& run, char* end, const char* after) {
    copy_text(end, every_folder);
    char* name = end + 1;
    uint16_t handle = NO_SEARCH;
    const dir_options& o = run.options;
    if (!o.key_count) {
        bool passed = !after;
        while (next_folder(run, handle)) {
            const char* found = found_name(run.record);
            if (passed) {
                copy_text(name, found);
                close_search(handle);
                return true;
            }
            passed = same_text(found, after);
        }
        return false;
    }
    uint8_t key[SORT_KEY_SIZE], mark[SORT_KEY_SIZE], best[SORT_KEY_SIZE];
    uint16_t mark_place = NO_PLACE, best_place = NO_PLACE, place = 0;
    uint8_t length = 0;
    if (after) {   // the key and place of the folder the walk comes back from
        while (next_folder(run, handle)) {
            if (same_text(found_name(run.record), after)) {
                length = make_sort_key(mark, run.record, o);
                mark_place = place;
                close_search(handle);
                break;
            }
            ++place;
        }
        if (mark_place == NO_PLACE) return false;
        place = 0;
    }
    for (; next_folder(run, handle); ++place) {
        length = make_sort_key(key, run.record, o);
        if (mark_place != NO_PLACE) {
            int order = __builtin_memcmp(key, mark, length);
            if (order < 0 || (order == 0 && place <= mark_place)) continue;
        }
        if (best_place != NO_PLACE && __builtin_memcmp(key, best, length) >= 0) continue;
        __builtin_memcpy(best, key, length);
        best_place = place;
        copy_text(name, found_name(run.record));
    }
    return best_place != NO_PLACE;
}

// The search text becomes the folder ending at end, a backslash and the
// pattern's name.
void aim_at(dir_run& run, char* end) {
    *end = '\\';
    run.name_part = end + 1;
    copy_text(run.name_part, run.folder_pattern());
}

}  // namespace

bool walk_tree(dir_run& run) {
    if (run.name_part == run.full) return list_folder(run);   // no folder named to walk from
    char* top = run.name_part - 1;   // the listed folder's backslash
    copy_text(run.folder_pattern(), run.name_part);
    // A folder's searches add a backslash and the pattern's name or "*.*"
    // to its path, and DOS's longest path counts the closing NUL.
    uint16_t pattern_length = text_length(run.folder_pattern());
    uint16_t added = uint16_t(2 + (pattern_length > 3 ? pattern_length : 3));
    uint16_t longest = longest_path(run.full[0]);
    uint16_t search_room = longest > added ? uint16_t(longest - added) : 0;
    char* end = top;
    const char* after = nullptr;
    bool ok = list_folder(run);
    while (ok) {
        if (next_subfolder(run, end, after)) {
            char* child_end = text_end(end + 1);
            after = nullptr;
            // Its searches would be longer than DOS takes: said, and not
            // entered; between the folders' listings it stands as they do.
            if (uint16_t(child_end - run.full) > search_room) {
                print_text(path_too_long);
                print_text(run.full);
                print_newline();
                if (run.layout != dir_layout::paths) print_newline();
                copy_text(run.line(), end + 1);
                after = run.line();
                continue;
            }
            end = child_end;
            aim_at(run, end);
            ok = list_folder(run);
            continue;
        }
        if (end == top) break;
        *end = 0;
        char* slash = end;
        while (*--slash != '\\') {
        }
        copy_text(run.line(), slash + 1);
        after = run.line();
        end = slash;
    }
    aim_at(run, top);
    return ok;
}
