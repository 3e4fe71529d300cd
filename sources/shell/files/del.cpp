// DEL and ERASE: delete the ordinary files that match a pattern, asking
// first when the pattern names every file of a directory.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

const char all_files_question[] = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
constexpr char END_OF_INPUT = 0x1A;

// Asks until the answer is Y or N. The end of a redirected input (or a
// Ctrl-Z typed) counts as N: asking again would never end.
bool confirmed() {
    for (;;) {
        print_text(all_files_question);
        char key = upper_char(char(dos_read_key_quietly()));
        print_newline();
        if (key == 'Y') return true;
        if (key == 'N' || key == END_OF_INPUT) return false;
    }
}

}  // namespace

bool names_all_files(const char* pattern) {
    path_spec parsed;
    parse_path_spec(pattern, 0, parsed);
    for (const char* name = reinterpret_cast<const char*>(uintptr_t(parsed.name)); *name; ++name)
        if (*name != '*' && *name != '?' && *name != '.') return false;
    return true;
}

void del_command(token_list args, int16_t count, char* first) {
    if (!validate_one_argument(args).ok) {
        report_error(msg_file_name_missing);
        return;
    }
    const char* pattern = token_text(args[0]);
    find_record record;
    char path[PATH_BUFFER_SIZE];
    uint16_t taken = 0, refusal = 0;
    if (probe_file(pattern, 0, 0, record).found) {
        if (names_all_files(pattern) && !confirmed()) return;
        search_start s = find_first_with_path(pattern, 0, 0, record, path);
        uint16_t handle = s.handle;
        for (bool more = s.ok; more; more = find_next_with_path(handle, record, s.name_part)) {
            DosResult r = dos_delete_file(path);
            if (!r.ok) refusal = r.value;
            ++taken;
        }
        close_search(handle);
    }
    if (taken == 0) report_error(msg_no_files_found);
    // A file that stayed (read-only, say) is not passed over in silence.
    else if (refusal) report_dos_error(refusal);
}
