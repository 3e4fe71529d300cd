// Output primitives, paging, messages, formatted text and the screen.
#pragma once
#include <stdint.h>
#include "../core/tokens.h"

extern uint8_t paging_enabled;     // 0 off, FFh on
extern uint16_t paged_line_count;

bool write_stdout(const char* bytes, uint16_t count);   // false when DOS refused a write
bool write_stdout_far(uint16_t segment, uint16_t offset, uint16_t count);
bool print_text(const char* text);
bool print_newline();
bool report_error(const char* message);                 // gives back false (failure)
constexpr uint16_t DOS_CRITICAL_FAIL = 0x53;   // a critical error answered Fail
constexpr uint16_t DOS_WRITE_PROTECT = 0x13;
bool report_dos_error(uint16_t code);                   // false when it printed a message
void set_paging(bool on);
void count_output_line();
bool stdout_is_device();
uint16_t screen_rows();

// The message catalogue.
extern const char msg_stack_overflow[];
extern const char msg_access_denied[], msg_bad_command[], msg_bad_switch[],
    msg_copy_over_itself[], msg_cannot_create_destination[], msg_contents_lost[],
    msg_cannot_remove_current[], msg_not_found_or_exists[], msg_file_not_found[],
    msg_no_files_found[], msg_invalid_date[], msg_invalid_directory[], msg_invalid_drive[],
    msg_invalid_time[], msg_specify_on_off[], msg_not_supported_yet[], msg_not_supported[],
    msg_file_name_missing[], msg_subdirectory_exists[], msg_syntax_error[],
    msg_too_many_parameters[], msg_parameters_missing[], msg_no_path[],
    msg_invalid_argument_count[], msg_out_of_environment[], msg_error_reading[],
    msg_insufficient_disk_space[], msg_insufficient_memory[], msg_operation_failed[], msg_write_protected[];
// Batch files and the command lines they and FOR make.
extern const char msg_line_too_long[], msg_nesting_too_deep[], msg_call_no_memory[];

// Fills out from fmt; every argument is a reference (a pointer), never a
// value. Gives back out. vformat_text also gives, in *consumed (when not
// null), the number of argument references the directives took.
char* format_text(char* out, const char* fmt, ...);
char* vformat_text(char* out, const char* fmt, __builtin_va_list args, uint16_t* consumed);

// 32-bit arithmetic for number conversion and DIR.
bool divide32(uint32_t& value, uint16_t divisor, uint16_t& remainder);
uint32_t multiply32(uint32_t value, uint16_t factor);

// Screen set-up and the banner.
extern const char version_banner[];
extern const char banner_notice[];
void select_page_zero();
void clear_screen();

// CLS, VER, BREAK and VERIFY.
void cls_command(token_list args, int16_t count, char* first);
void ver_command(token_list args, int16_t count, char* first);
void break_command(token_list args, int16_t count, char* first);
void verify_command(token_list args, int16_t count, char* first);
