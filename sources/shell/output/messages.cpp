// The message catalogue, error reports and the messages for DOS error codes.
#include "output.h"

// Stored in this order; no line end except where one is written out.
const char msg_access_denied[] = "access denied";
const char msg_bad_command[] = "bad command: could not find or execute '";
const char msg_bad_switch[] = "bad switch - ";
const char msg_copy_over_itself[] = "file cannot be copied over itself";
const char msg_cannot_create_destination[] = "cannot create destination file";
const char msg_contents_lost[] = "contents of file would be lost before copy";
const char msg_cannot_remove_current[] = "cannot remove current directory";
const char msg_not_found_or_exists[] = "file not found or already exists";
const char msg_file_not_found[] = "file not found";
const char msg_no_files_found[] = " no files found\r\n";
const char msg_invalid_date[] = "invalid date";
const char msg_invalid_directory[] = "invalid directory";
const char msg_invalid_drive[] = "invalid drive";
const char msg_invalid_time[] = "invalid time";
const char msg_specify_on_off[] = "must specify ON or OFF";
const char msg_stack_overflow[] = "stack overflow";
const char msg_not_supported_yet[] = "command not supported yet !";
const char msg_not_supported[] = "command not supported in Keldo";
const char msg_file_name_missing[] = "file name missing";
const char msg_subdirectory_exists[] = "subdirectory already exists";
const char msg_syntax_error[] = "syntax error";
const char msg_line_too_long[] = "command line too long";
const char msg_nesting_too_deep[] = "commands nested too deeply";
const char msg_call_no_memory[] = "not enough memory for call, batch files ended";
const char msg_too_many_parameters[] = "too many parameters - ";
const char msg_parameters_missing[] = "parameter(s) missing";
const char msg_no_path[] = "no path";
const char msg_invalid_argument_count[] = "invalid number of arguments";
const char msg_out_of_environment[] = "out of environment space";
const char msg_error_reading[] = "error reading file";
const char msg_insufficient_disk_space[] = "insufficient disk space";
const char msg_insufficient_memory[] = "insufficient memory";
const char msg_operation_failed[] = "operation failed";
const char msg_write_protected[] = "write-protected disk";

namespace {

// Indexed by the DOS error code; codes without a message of ours are empty.
const char* const dos_error_messages[17] = {
    nullptr, nullptr, msg_file_not_found, msg_invalid_directory, nullptr,
    msg_access_denied, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, msg_cannot_remove_current,
};

}  // namespace

bool report_error(const char* message) {
    print_text(message);
    print_newline();
    return false;
}

bool report_dos_error(uint16_t code) {
    // A critical error answered Fail: the call failed as the user asked.
    if (code == DOS_CRITICAL_FAIL) return report_error(msg_operation_failed);
    if (code == DOS_WRITE_PROTECT) return report_error(msg_write_protected);
    if (code >= sizeof dos_error_messages / sizeof dos_error_messages[0]) return true;
    const char* message = dos_error_messages[code];
    if (!message) return true;
    return report_error(message);
}
