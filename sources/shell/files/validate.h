// Argument and switch validation, the first step of most commands.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "../core/tokens.h"

struct switch_entry {
    char letter;
    uint16_t state;           // bit 15: switch_given; low bits: kind
    uint16_t value_letters;   // offset of a NUL-terminated list, or 0
    uint8_t zero[4];
} __attribute__((packed));
static_assert(sizeof(switch_entry) == 9, "switch table entry");
static_assert(offsetof(switch_entry, state) == 1 && offsetof(switch_entry, value_letters) == 3 &&
              offsetof(switch_entry, zero) == 5, "switch table entry");
constexpr uint16_t SWITCH_GIVEN = 0x8000;
constexpr uint16_t SWITCH_KIND_VALUES = 2;   // the entry lists value letters
constexpr uint8_t SWITCH_TABLE_END = 0xFF;   // where the next entry's letter would be

// A command's table: its entries, closed by an entry whose letter is the
// end byte, for example
//   switch_entry dir_switches[] = {{'p', 0, 0, {}}, {'w', 0, 0, {}}, {char(SWITCH_TABLE_END), 0, 0, {}}};
inline bool switch_given(const switch_entry& e) { return e.state & SWITCH_GIVEN; }
// The table's entry for a letter (lower case), or nullptr.
switch_entry* find_switch(switch_entry* table, char letter);

struct validation {
    bool ok;
    int16_t count;   // the arguments left, each now a NUL-terminated string
};
validation validate_arguments(token_list args, int16_t min_args, int16_t max_args, switch_entry* table);
validation validate_no_arguments(token_list args);
validation validate_one_argument(token_list args);
validation validate_optional_argument(token_list args);
