// Argument and switch validation, the first step of most commands.
#pragma once
#include <stdint.h>
#include "../core/tokens.h"

struct switch_entry {
    char letter;
    uint16_t state;           // bit 15: switch_given; low bits: kind
    uint16_t value_letters;   // offset of a NUL-terminated list, or 0
    uint8_t zero[4];
} __attribute__((packed));
static_assert(sizeof(switch_entry) == 9, "switch table entry");
constexpr uint16_t SWITCH_GIVEN = 0x8000;

struct validation {
    bool ok;
    int16_t count;
};
validation validate_arguments(token_list args, int16_t min_args, int16_t max_args, switch_entry* table);
validation validate_no_arguments(token_list args);
validation validate_one_argument(token_list args);
validation validate_optional_argument(token_list args);
