// Country date layouts and the date and time texts.
#pragma once
#include <stdint.h>

char* format_date_text(char* out);   // "www mm/dd/yyyy"; gives the NUL's position
char* format_time_text(char* out);   // "hh:mm:ss.hh"; gives the NUL's position
struct country_layout {
    const char* layout;      // the whole layout text
    const char* time_part;   // just after its first blank
    uint16_t country;
};
country_layout get_country_layout();
// order[0..2] receive the variables the first, second and third typed
// number go to, by the current country's layout (or by layout's date part).
void date_field_order(uint16_t* day, uint16_t* month, uint16_t* year, uint16_t** order);
void date_field_order_of(const char* layout, uint16_t* day, uint16_t* month, uint16_t* year,
                         uint16_t** order);

// An unsigned decimal number: digits up to the first other character, which
// is consumed; ok when that character is a blank, a control character or
// the NUL. A number beyond 16 bits reads as FFFFh, a value no field takes.
struct decimal {
    uint16_t value;
    bool ok;
    const char* next;   // just after the character that stopped the number
};
decimal parse_decimal(const char* text);

// DATE and TIME.
struct token_entry;
void date_command(token_entry* args, int16_t count, char* first);
void time_command(token_entry* args, int16_t count, char* first);
// The reply to DATE's or TIME's prompt, NUL-terminated in buffer (132
// bytes); null for an empty line.
const char* read_reply(uint8_t* buffer);
