// DATE: shows the date, and sets the one given or typed in the current
// country's order of day, month and year.
#include "datetime.h"
#include "dos.h"
#include "output/output.h"

namespace {

bool is_date_separator(char c) { return c == '-' || c == '/' || c == '.'; }

// False for a date that is not valid. DOS takes the month and the day in
// 8-bit fields: a number beyond them is no date, rather than another one;
// nor is a field without digits a zero.
bool set_date(const char* text) {
    uint16_t day = 0, month = 0, year = 0;
    uint16_t* order[3];
    date_field_order(&day, &month, &year, order);
    for (int i = 0; i < 3; ++i) {
        decimal d = parse_decimal(text);
        *order[i] = d.value;
        if (d.next == text + 1) return false;   // no digits: no number to take
        if (i < 2 && !is_date_separator(d.next[-1])) return false;
        text = d.next;
    }
    if (year < 80) year = uint16_t(year + 2000);
    else if (year < 100) year = uint16_t(year + 1900);
    else if (year < 1980) return false;
    if (day > 0xFF || month > 0xFF) return false;
    return set_clock(0x2B, year, uint16_t(month << 8 | day));
}

// "Enter new date (" with the date part of the country's layout, "): ".
void prompt_new_date() {
    print_text("\r\nEnter new date ");
    dos_putc('(');
    for (const char* p = get_country_layout().layout; *p && *p != ' '; ++p) dos_putc(*p);
    for (const char* p = "): "; *p; ++p) dos_putc(*p);
}

}  // namespace

void date_command(token_entry*, int16_t count, char* first) {
    if (count == 0) show_current("Current date is ", format_date_text);
    set_or_ask(count ? first : nullptr, false, set_date, prompt_new_date, msg_invalid_date);
}
