// CD, MD, RD and TRUENAME over the long-file-name directory services.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

constexpr uint16_t ERROR_ACCESS_DENIED = 5, ERROR_INVALID_DRIVE = 0x0F;

// A refusal of the directory services. An invalid drive has no message in
// DOS's table, yet must not pass for success.
void report_refusal(uint16_t code) {
    if (code == ERROR_INVALID_DRIVE) report_error(msg_invalid_drive);
    else report_dos_error(code);
}

// Shows the current drive and directory, all in lower case.
void show_current_directory() {
    char text[PATH_BUFFER_SIZE];
    uint8_t drive = dos_current_drive();
    text[0] = char('a' + drive);
    text[1] = ':';
    text[2] = '\\';
    // DOS refuses only for an invalid drive: no path is shown then.
    DosResult r = dos_current_directory(uint8_t(drive + 1), text + 3);
    if (!r.ok) return report_refusal(r.value);
    lower_text(text);
    print_text(text);
}

// MD and RD. DOS refuses to make a directory where any entry has the name
// with "access denied".
void make_or_remove(token_list args, uint16_t service) {
    if (!validate_one_argument(args).ok) return;
    DosResult r = dos_name_call(service, token_text(args[0]));
    if (r.ok) return;
    if (service == DOS_MAKE_DIRECTORY && r.value == ERROR_ACCESS_DENIED) report_error(msg_subdirectory_exists);
    else report_refusal(r.value);
}

}  // namespace

void cd_command(token_list args, int16_t count, char* first) {
    validation v = validate_optional_argument(args);
    if (!v.ok) return;
    if (v.count == 0) return show_current_directory();
    char* path = token_text(args[0]);
    if (path[0] && path[1] == ':') {
        uint8_t drive = uint8_t(lower_char(path[0]) - 'a');
        dos_select_drive(drive);
        if (dos_current_drive() != drive) {
            report_error(msg_invalid_drive);
            return;
        }
        path += 2;
        // A drive alone only makes that drive the current one.
        if (!*path) return;
    }
    DosResult r = dos_name_call(DOS_CHANGE_DIRECTORY, path);
    if (!r.ok) report_refusal(r.value);
}

void md_command(token_list args, int16_t count, char* first) { make_or_remove(args, DOS_MAKE_DIRECTORY); }

void rd_command(token_list args, int16_t count, char* first) { make_or_remove(args, DOS_REMOVE_DIRECTORY); }

void truename_command(token_list args, int16_t count, char* first) {
    validation v = validate_optional_argument(args);
    if (!v.ok) return;
    char text[PATH_BUFFER_SIZE];
    text[0] = 0;
    // A refusal leaves the text empty, and nothing is shown.
    dos_full_path(v.count ? token_text(args[0]) : ".", text);
    print_text(text);
}
