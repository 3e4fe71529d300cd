// The current date and time as text: "www mm/dd/yyyy" and "hh:mm:ss.hh".
#include "datetime.h"
#include "dos.h"
#include "../core/text.h"
#include "../output/output.h"

namespace {

const char day_names[] = "SunMonTueWedThuFriSat";

}  // namespace

char* format_date_text(char* out) {
    Regs r;
    initregs(r);
    r.ah = 0x2A;
    dos_call(r);
    uint16_t month = r.dh, day = r.dl, year = r.cx;
    return text_end(format_text(out, "%3s %2zd/%2zd/%4zd", day_names + 3 * (r.al % 7), &month, &day, &year));
}

char* format_time_text(char* out) {
    Regs r;
    initregs(r);
    r.ah = 0x2C;
    dos_call(r);
    uint16_t hours = r.ch, minutes = r.cl, seconds = r.dh, hundredths = r.dl;
    return text_end(format_text(out, "%2zd:%2zd:%2zd.%2zd", &hours, &minutes, &seconds, &hundredths));
}
