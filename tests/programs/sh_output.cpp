// Drives the shell's output layer on its own, for what no command reaches
// yet: the pager, the DOS error messages and the country layouts.
//   sh_output page LINES [file] [split] [bda=N]
//                                         LINES numbered lines, paged (with N
//                                         as the BIOS's last-row byte)
//   sh_output errors                      report_dos_error for codes 0 to 18
//   sh_output country                     the current country's layout
//   sh_output video                       page 1 shown, then select_page_zero
//   sh_output empty                       print_text of an empty text into the
//                                         middle of KEEP.TXT (a write of no
//                                         bytes would cut the file there)
#include "../../sources/shell/output/stdout.cpp"
#include "../../sources/shell/core/text.cpp"
#include "../../sources/shell/output/messages.cpp"
#include "../../sources/shell/output/format.cpp"
#include "../../sources/shell/datetime/country.cpp"
#include "../../sources/shell/datetime/field_order.cpp"
#include "../../sources/shell/output/screen.cpp"
#include "sh_util.h"

// The pause the shell makes when a page is full.
void pause_command(token_list, int16_t, char*) {
    dos_print_dollar("Press any key to continue . . . $");
    Regs r;
    initregs(r);
    r.ax = 0x0C01;
    dos_call(r);
    print_newline();
}

namespace {

bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Points handle 1 at the open file of handle; exits with 5 when it cannot.
void output_onto(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x46;
    r.bx = handle;
    r.cx = 1;
    if (!dos_call(r).ok) dos_exit(5);
}

// Points handle 1 at a new file PAGED.TXT; exits with 5 when it cannot.
void output_to_file() {
    Regs r;
    initregs(r);
    r.ah = 0x3C;
    r.cx = 0;
    r.dx = offset_of("PAGED.TXT");
    DosResult file = dos_call(r);
    if (!file.ok) dos_exit(5);
    output_onto(file.value);
}

// All lines in one text (so the pager has to split it), or one write each.
void page(uint16_t lines, bool split) {
    static char text[100 * 10 + 1];
    char* o = text;
    for (uint16_t i = 1; i <= lines && i <= 100; ++i) {
        uint16_t n = i;
        format_text(o, "line %3zd\r\n", &n);
        o += 10;
    }
    set_paging(true);
    if (split) {
        write_stdout(text, uint16_t(o - text));
    } else {
        for (char* p = text; p < o; p += 10) write_stdout(p, 10);
    }
    write_stdout("tail", 4);   // a last piece without a line feed is not counted
    set_paging(false);
    char buf[40];
    format_text(buf, "|count %d\r\n", &paged_line_count);
    print_text(buf);
}

void errors() {
    char buf[20];
    for (uint16_t code = 0; code <= 18; ++code) {
        format_text(buf, "%d:", &code);
        print_text(buf);
        if (report_dos_error(code)) print_newline();
    }
}

void country() {
    country_layout c = get_country_layout();
    uint16_t day, month, year, *order[3];
    date_field_order(&day, &month, &year, order);
    char names[4];
    for (int i = 0; i < 3; ++i) names[i] = order[i] == &day ? 'd' : order[i] == &month ? 'm' : 'y';
    names[3] = 0;
    char buf[80];
    format_text(buf, "%d [%s] [%s] %s\r\n", &c.country, c.layout, c.time_part, names);
    print_text(buf);
}

uint16_t active_page() {
    Regs r;
    initregs(r);
    r.ah = 0x0F;
    intcall(0x10, &r, &r);
    return r.bh;
}

void video_pages() {
    Regs r;
    initregs(r);
    r.ax = 0x0501;
    intcall(0x10, &r, &r);
    uint16_t before = active_page();
    select_page_zero();
    uint16_t after = active_page();
    char buf[20];
    print_text(format_text(buf, "%d %d\r\n", &before, &after));
}

void empty_text() {
    Regs r;
    initregs(r);
    r.ax = 0x3D02;
    r.dx = offset_of("KEEP.TXT");
    DosResult file = dos_call(r);
    if (!file.ok) dos_exit(5);
    initregs(r);
    r.ax = 0x4200;
    r.bx = file.value;
    r.dx = 3;
    dos_call(r);
    output_onto(file.value);
    print_text("");
}

}  // namespace

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    char* words[4] = {};
    int n = 0;
    for (char* p = tail; *p && n < 4;) {
        while (*p == ' ') *p++ = 0;
        if (!*p) break;
        words[n++] = p;
        while (*p && *p != ' ') ++p;
    }
    if (n == 0) dos_exit(1);
    if (same(words[0], "page") && n >= 2) {
        uint16_t lines = 0;
        for (const char* p = words[1]; *p >= '0' && *p <= '9'; ++p) lines = uint16_t(lines * 10 + (*p - '0'));
        bool split = false;
        for (int i = 2; i < n; ++i) {
            if (same(words[i], "file")) output_to_file();
            if (same(words[i], "split")) split = true;
            if (words[i][0] == 'b' && words[i][3] == '=') poke8(0x40, 0x84, uint8_t(words[i][4] - '0'));
        }
        page(lines, split);
    } else if (same(words[0], "errors")) {
        errors();
    } else if (same(words[0], "country")) {
        country();
    } else if (same(words[0], "video")) {
        video_pages();
    } else if (same(words[0], "empty")) {
        empty_text();
    } else {
        dos_exit(1);
    }
    dos_exit(0);
}
