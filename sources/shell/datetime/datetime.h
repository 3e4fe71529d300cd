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
struct __attribute__((packed)) decimal {
    uint16_t value;
    bool ok;
    const char* next;   // just after the character that stopped the number
};
decimal parse_decimal(const char* text);

// DATE and TIME.
struct token_entry;
void date_command(token_entry* args, int16_t count, char* first);
void time_command(token_entry* args, int16_t count, char* first);
// DATE's and TIME's shared steps: the label and the current value; a DOS
// set-date or set-time call (true when DOS took the values); the value
// given (text, or null) set, else, after the invalid message when it or an
// earlier check failed, the prompt and a typed reply, until one is set or
// the reply is empty.
void show_current(const char* label, char* (*format)(char*));
bool set_clock(uint8_t service, uint16_t cx, uint16_t dx);
void set_or_ask(const char* text, bool failed, bool (*set)(const char*), void (*prompt)(), const char* invalid);
