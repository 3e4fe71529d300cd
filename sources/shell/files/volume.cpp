// VOL, and the volume line that VOL and DIR's header print.
#include "file_commands.h"
#include "search.h"
#include "validate.h"
#include "../core/dos_calls.h"
#include "../core/text.h"
#include "../output/output.h"

bool show_volume_label(char letter, find_record& record) {
    volume_label label = get_volume_label(uint8_t(letter), record);
    if (label.kind == label_kind::invalid_drive) return report_error(msg_invalid_drive);
    if (label.kind == label_kind::failed) return report_dos_error(DOS_CRITICAL_FAIL);
    char line[128];
    // The second format takes no text: the one passed with it goes unused.
    format_text(line, label.kind == label_kind::label ? " Volume in drive %c is %s\r\n"
                                                      : " Volume in drive %c has no label\r\n",
                &letter, label.text);
    print_text(line);
    return true;
}

void vol_command(token_list args, int16_t count, char* first) {
    char letter = char('A' + dos_current_drive());
    validation v = validate_optional_argument(args);
    if (!v.ok) return;
    if (v.count) {
        // Only a letter and a colon count; anything behind them is not looked at.
        const char* name = token_text(args[0]);
        letter = upper_char(name[0]);
        if (letter < 'A' || letter > 'Z' || name[1] != ':') {
            report_error(msg_invalid_drive);
            return;
        }
    }
    find_record record;
    show_volume_label(letter, record);
}
