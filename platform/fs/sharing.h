// Sharing modes: whether the opens of a file (their open mode bytes:
// access in bits 0-2, sharing in bits 4-6) allow one more open in mode.
#pragma once
#include <cstdint>
#include <vector>

bool sharing_allows(const std::vector<uint8_t>& open_modes, uint8_t mode);
// Whether an open mode's access (write, or read and write) writes.
bool mode_writes(uint8_t mode);
