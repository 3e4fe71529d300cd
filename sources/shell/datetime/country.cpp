// The country date layouts: the order in which a date is typed, by country.
#include "datetime.h"
#include "dos.h"

namespace {

struct layout_entry {
    uint16_t country;   // as the DOS country information reports it
    const char* layout;
};

// The first entry is also the layout of every country not listed.
const layout_entry country_layouts[] = {
    {1, "mm/dd/yyyy hh:mm:ss.00"},   {2, "yyyy-mm-dd HH:mm:ss,00"},
    {3, "dd/mm/yyyy hh:mm:ss.00"},   {31, "dd-mm-yyyy HH:mm:ss,00"},
    {32, "dd/mm/yyyy HH:mm:ss,00"},  {33, "dd.mm.yyyy HH:mm:ss,00"},
    {34, "dd/mm/yyyy HH:mm:ss,00"},  {36, "yyyy-mm-dd HH:mm:ss,00"},
    {38, "yyyy-mm-dd HH:mm:ss,00"},  {39, "dd/mm/yyyy HH.mm.ss,00"},
    {41, "dd.mm.yyyy HH,mm,ss.00"},  {42, "yyyy-mm-dd HH:mm:ss,00"},
    {44, "dd/mm/yyyy HH:mm:ss.00"},  {45, "dd-mm-yyyy HH:mm:ss,00"},
    {46, "yyyy-mm-dd HH.mm.ss,00"},  {47, "dd.mm.yyyy HH:mm:ss,00"},
    {48, "yyyy-mm-dd HH:mm:ss,00"},  {49, "dd.mm.yyyy HH:mm:ss,00"},
    {55, "dd/mm/yyyy HH:mm:ss,00"},  {61, "dd/mm/yyyy HH:mm:ss.00"},
    {351, "dd-mm-yyyy HH:mm:ss,00"}, {358, "dd.mm.yyyy HH.mm.ss,00"},
    {0xFFFF, nullptr},
};

const char* after_first_blank(const char* s) {
    while (*s && *s != ' ') ++s;
    return *s ? s + 1 : s;
}

}  // namespace

country_layout get_country_layout() {
    uint8_t info[34];
    Regs r;
    initregs(r);
    r.ax = 0x3800;
    r.dx = offset_of(info);
    DosResult res = dos_call(r);
    const layout_entry* found = &country_layouts[0];
    if (res.ok) {
        for (const layout_entry* e = country_layouts; e->country != 0xFFFF; ++e) {
            if (e->country == r.bx) {
                found = e;
                break;
            }
        }
    }
    return {found->layout, after_first_blank(found->layout), found->country};
}

void date_field_order(uint16_t* day, uint16_t* month, uint16_t* year, uint16_t** order) {
    date_field_order_of(get_country_layout().layout, day, month, year, order);
}
