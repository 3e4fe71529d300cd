// Function names from an ELF file, for fault reports.
#pragma once
#include <cstdint>
#include <string>

// The function of an ELF32 file whose address range holds addr, or "".
std::string elf_function_at(const std::string& elf_path, uint32_t addr);
