// Named wrappers for the DOS (INT 21h) services both programs use.
#pragma once
#include <stdint.h>
#include "regs.h"

// Result of a service that can fail: ok, or the DOS error code.
struct DosResult {
    bool ok;
    uint16_t value;   // the service's answer on success, the error code on failure
};

DosResult dos_call(Regs& r);   // INT 21h with r; r receives the answer

// 3Fh or 40h with the buffer anywhere in memory, at segment:offset.
constexpr uint8_t DOS_READ = 0x3f, DOS_WRITE = 0x40;
DosResult dos_transfer(uint8_t service, uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count);
DosResult dos_write(uint16_t handle, const void* buf, uint16_t count);
DosResult dos_read(uint16_t handle, void* buf, uint16_t count);
DosResult dos_close(uint16_t handle);
void dos_putc(char c);                       // AH=02h
void dos_print_dollar(const char* text);     // AH=09h
[[noreturn]] void dos_exit(uint8_t code);    // AH=4Ch
uint16_t dos_current_psp();                  // AH=51h
uint16_t dos_device_info(uint16_t handle, bool& ok);   // AX=4400h
uint32_t dos_get_vector(uint8_t n);          // AH=35h: segment << 16 | offset
void dos_set_vector(uint8_t n, uint16_t seg, uint16_t off);   // AH=25h
