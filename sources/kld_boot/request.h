// The block device driver interface kld_boot uses: the read or write request
// header, and the places in the drive parameter block and driver header.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) RequestHeader {
    uint8_t length;
    uint8_t unit;
    uint8_t command;
    uint16_t status;
    uint8_t reserved[8];
    uint8_t media;
    uint16_t transfer_offset, transfer_segment;
    uint16_t count;
    uint16_t start;
    uint16_t volume_offset, volume_segment;
    uint32_t start32;
};
static_assert(sizeof(RequestHeader) == 30, "request header size");
static_assert(offsetof(RequestHeader, status) == 0x03, "request header layout");
static_assert(offsetof(RequestHeader, media) == 0x0D, "request header layout");
static_assert(offsetof(RequestHeader, transfer_offset) == 0x0E, "request header layout");
static_assert(offsetof(RequestHeader, count) == 0x12, "request header layout");
static_assert(offsetof(RequestHeader, start) == 0x14, "request header layout");
static_assert(offsetof(RequestHeader, volume_offset) == 0x16, "request header layout");
static_assert(offsetof(RequestHeader, start32) == 0x1A, "request header layout");

namespace request {
constexpr uint8_t READ = 0x04, WRITE = 0x08;
constexpr uint16_t ERROR = 0x8000, DONE = 0x0100;
}

// Drive parameter block (DOS 4 and later) and driver header offsets.
namespace dpb {
constexpr uint16_t BYTES_PER_SECTOR = 0x02, DRIVER = 0x13, MEDIA = 0x17;
}
namespace driver {
constexpr uint16_t STRATEGY = 0x06, INTERRUPT = 0x08;
}

// Far calls entry (an offset in segment seg) with ES:BX = request, as DOS
// calls a driver's strategy and interrupt entries (entries.S).
extern "C" void _CALLDRIVER(uint16_t seg, uint16_t entry, RequestHeader* request);

// Sector 0 of drive (0 = A:) into _RWBUFFER, or the boot sector image onto it.
bool _READBOOTSECTOR(uint8_t drive);
bool _WRITEBOOTSECTOR(uint8_t drive);
extern uint8_t _RWBUFFER[512];
