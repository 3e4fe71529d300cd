// The current date and time as text: "www mm/dd/yyyy" and "hh:mm:ss.hh".
#include "datetime.h"
#include "dos.h"

namespace {

const char day_names[] = "SunMonTueWedThuFriSat";

char* put_digits(char* at, uint16_t value, uint16_t digits) {
    for (uint16_t i = digits; i > 0; --i) {
        at[i - 1] = char('0' + value % 10);
        value /= 10;
    }
    return at + digits;
}

}  // namespace

char* format_date_text(char* out) {
    Regs r;
    initregs(r);
    r.ah = 0x2A;
    dos_call(r);
    const char* day = day_names + 3 * (r.al % 7);
    out[0] = day[0];
    out[1] = day[1];
    out[2] = day[2];
    out[3] = ' ';
    put_digits(out + 4, r.dh, 2);
    out[6] = '/';
    put_digits(out + 7, r.dl, 2);
    out[9] = '/';
    put_digits(out + 10, r.cx, 4);
    out[14] = 0;
    return out + 14;
}

char* format_time_text(char* out) {
    Regs r;
    initregs(r);
    r.ah = 0x2C;
    dos_call(r);
    put_digits(out, r.ch, 2);
    out[2] = ':';
    put_digits(out + 3, r.cl, 2);
    out[5] = ':';
    put_digits(out + 6, r.dh, 2);
    out[8] = '.';
    put_digits(out + 9, r.dl, 2);
    out[11] = 0;
    return out + 11;
}
