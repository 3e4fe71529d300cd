// DOS services only the shell uses, as named wrappers over intcall.
#pragma once
#include <stdint.h>
#include "dos.h"

inline uint16_t offset_of(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }
inline uint16_t offset_of(void (*code)()) { return uint16_t(reinterpret_cast<uintptr_t>(code)); }

char dos_switch_char();                                 // 3700h; '/' when DOS does not say
void dos_select_drive(uint8_t drive);                   // 0Eh, 0 = A
uint8_t dos_current_drive();                            // 19h, 0 = A
DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs);   // 4Ah
DosResult dos_allocate(uint16_t paragraphs);            // 48h; value = the segment
void dos_set_dta(const void* area);                     // 1Ah
void dos_buffered_input(uint8_t* buffer);               // 0Ah
uint8_t dos_flush_and_read_key();                       // 0C01h
DosResult dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position = nullptr);
DosResult dos_duplicate(uint16_t handle);               // 45h; value = the new handle
DosResult dos_force_duplicate(uint16_t handle, uint16_t onto);   // 46h
DosResult dos_commit(uint16_t handle);                  // 68h
