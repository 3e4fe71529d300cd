// Country information (38h): date order, separators and currency by the
// country code (the international telephone prefix).
#include <cstring>
#include "dos/dos.h"

namespace {

struct Country {
    uint16_t code;
    uint8_t date_format;        // 0 month-day-year, 1 day-month-year, 2 year-month-day
    const char* currency;
    char thousands, decimal, date_sep, time_sep, list_sep;
    bool clock24;
};

constexpr Country kCountries[] = {
    {1, 0, "$", ',', '.', '-', ':', ',', false},   // as DOS has it for the United States
    {2, 2, "$", ' ', ',', '-', ':', ';', true},
    {3, 1, "$", ',', '.', '/', ':', ',', false},
    {31, 1, "f", '.', ',', '-', ':', ';', true},
    {32, 1, "BF", '.', ',', '/', ':', ';', true},
    {33, 1, "F", ' ', ',', '.', ':', ';', true},
    {34, 1, "Pts", '.', ',', '/', ':', ';', true},
    {36, 2, "Ft", ' ', ',', '-', ':', ';', true},
    {38, 2, "Din", '.', ',', '-', ':', ';', true},
    {39, 1, "L.", '.', ',', '/', '.', ';', true},
    {41, 1, "Fr", '\'', '.', '.', ',', ';', true},
    {42, 2, "Kc", '.', ',', '-', ':', ';', true},
    {44, 1, "\x9C", ',', '.', '/', ':', ',', true},
    {45, 1, "kr", '.', ',', '-', ':', ';', true},
    {46, 2, "kr", ' ', ',', '-', '.', ';', true},
    {47, 1, "kr", ' ', ',', '.', ':', ';', true},
    {48, 2, "Zl", ' ', ',', '-', ':', ';', true},
    {49, 1, "DM", '.', ',', '.', ':', ';', true},
    {55, 1, "Cr$", '.', ',', '/', ':', ';', true},
    {61, 1, "$", ',', '.', '/', ':', ',', true},
    {351, 1, "Esc.", '.', ',', '-', ':', ';', true},
    {358, 1, "mk", ' ', ',', '.', '.', ';', true},
};

const Country* find_country(uint16_t code) {
    for (const Country& k : kCountries)
        if (k.code == code) return &k;
    return nullptr;
}

// The 34-byte record of DOS 3 and later.
struct __attribute__((packed)) CountryRecord {
    uint16_t date_format;
    char currency[5];
    char thousands[2], decimal[2], date_sep[2], time_sep[2];
    uint8_t currency_format, currency_digits, time_format;
    uint16_t case_map_off, case_map_seg;
    char list_sep[2];
    uint8_t reserved[10];
};
static_assert(sizeof(CountryRecord) == 34, "country record size");
static_assert(offsetof(CountryRecord, time_format) == 0x11 && offsetof(CountryRecord, list_sep) == 0x16,
              "country record layout");

void fill(const Country& k, CountryRecord& r) {
    std::memset(&r, 0, sizeof r);
    r.date_format = k.date_format;
    std::strncpy(r.currency, k.currency, 4);
    r.thousands[0] = k.thousands;
    r.decimal[0] = k.decimal;
    r.date_sep[0] = k.date_sep;
    r.time_sep[0] = k.time_sep;
    r.currency_format = k.code == 1 || k.code == 3 || k.code == 61 || k.code == 44 ? 0 : 3;
    r.currency_digits = 2;
    r.time_format = k.clock24 ? 1 : 0;
    RealAddr map = Machine::trap_address(TRAP_CASE_MAP);
    r.case_map_off = map.off;
    r.case_map_seg = map.seg;
    r.list_sep[0] = k.list_sep;
}

// AL = 00h the current country, 01h-FEh that code, FFh the code in BX;
// DX = FFFFh sets the current country instead of reading it.
void country_info(Dos& dos, Cpu& c) {
    uint16_t code = c.al() == 0 ? dos.country : c.al() == 0xFF ? c.bx() : c.al();
    const Country* k = find_country(code);
    if (c.dx() == 0xFFFF) {
        if (!k) return c.fail(err::FILE_NOT_FOUND);   // invalid country code
        dos.country = code;
        return c.ok();
    }
    // A current country without an entry of its own reads as the first one.
    static const Country us = kCountries[0];
    if (!k && c.al() != 0) return c.fail(err::FILE_NOT_FOUND);
    CountryRecord r;
    fill(k ? *k : us, r);
    dos.m.write(RealAddr{c.ds, c.dx()}, &r, sizeof r);
    c.set_bx(code);
    c.set_ax(code);
    c.ok();
}

}  // namespace

void register_country_services(Dos& dos) {
    dos.on(0x38, [&dos](Cpu& c) { country_info(dos, c); });
    // The case map routine maps AL (80h and above) to upper case: the
    // characters above 7Fh have no case in this table, so AL stays.
    dos.m.set_service(TRAP_CASE_MAP, [](Cpu&) {});
}
