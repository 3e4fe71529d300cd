// DOS services only the shell uses, as named wrappers over intcall.
#pragma once
#include <stdint.h>
#include "dos.h"

char dos_switch_char();                                 // 3700h; '/' when DOS does not say
uint8_t dos_select_drive(uint8_t drive);                // 0Eh, 0 = A; gives the number of drives
uint8_t dos_current_drive();                            // 19h, 0 = A
DosResult dos_allocate(uint16_t paragraphs);            // 48h, first fit; value = the segment
// The transient part's memory as a block while the shell itself runs (no
// allocation may split it: a control block written into it would overwrite
// the shell's code), given back while the shell waits at its prompt.
void hold_own_memory();
void release_own_memory();
DosResult dos_free(uint16_t segment);                   // 49h
void dos_set_psp(uint16_t segment);                     // 50h: the current process
void dos_set_dta(const void* area);                     // 1Ah
void dos_buffered_input(uint8_t* buffer);               // 0Ah
uint8_t dos_flush_and_read_key();                       // 0C01h
DosResult dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position = nullptr);
DosResult dos_duplicate(uint16_t handle);               // 45h; value = the new handle
DosResult dos_force_duplicate(uint16_t handle, uint16_t onto);   // 46h
DosResult dos_commit(uint16_t handle);                  // 68h

// Long-file-name services and the others that programs, redirection and
// the file search need.
constexpr uint16_t DOS_TIME_FORMAT = 1;      // find records carry DOS dates and times
DosResult dos_find_first(const char* pattern, uint8_t allowed, uint8_t required, void* record);  // 714Eh
DosResult dos_find_next(uint16_t search, void* record);   // 714Fh
DosResult dos_find_close(uint16_t search);                // 71A1h
DosResult dos_full_path(const char* path, char* out);     // 7160h CL=0: out holds 261 bytes
DosResult dos_current_directory(uint8_t drive, char* out);   // 7147h: drive 0 = current, 1 = A
// 47h: the same in short (8.3) names, which the old services take; out holds 64 bytes.
DosResult dos_current_directory_short(uint8_t drive, char* out);
// 716Ch: mode (access, sharing, inheritance), attributes, action.
DosResult dos_open_create(const char* name, uint16_t mode, uint16_t attributes, uint16_t action);
DosResult dos_delete_file(const char* name);              // 7141h, one name, no wildcards
DosResult dos_create_temp(char* path, uint16_t attributes);   // 5Ah: path ends in "\" or is empty
uint16_t dos_return_code();                               // 4Dh: type << 8 | code
// 2901h: parses a file name at text into an unopened control block;
// gives the position where parsing stopped.
const char* dos_parse_file_name(const char* text, void* fcb);
