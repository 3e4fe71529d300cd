// The order of the day, month and year fields in a date layout.
#include "datetime.h"

// Fields are runs of lower-case letters; the first that is no d, m or y
// (the time part's hh or HH) ends the date part.
void date_field_order_of(const char* layout, uint16_t* day, uint16_t* month, uint16_t* year,
                         uint16_t** order) {
    order[0] = order[1] = order[2] = day;
    const char* p = layout;
    for (int field = 0; field < 3; ++field) {
        if (*p == 'd') order[field] = day;
        else if (*p == 'm') order[field] = month;
        else if (*p == 'y') order[field] = year;
        else break;
        while (*p >= 'a' && *p <= 'z') ++p;
        if (*p) ++p;   // the separator, or the blank before the time part
    }
}
