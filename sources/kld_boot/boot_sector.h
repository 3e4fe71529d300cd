// The Keldo boot sector (boot_sector.asm) as kld_boot carries it: linked at
// offset 7C00h of the program, laid out as on the disk.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) BootSector {
    uint8_t KELDO_START[3];
    char __BSOEMNAME[8];
    // The disk-geometry record, 0Bh to 23h.
    uint16_t __BSBYTESPERSECTOR;
    uint8_t __BSSECTORSPERCLUSTER;
    uint16_t __BSRESSECTORS;
    uint8_t __BSNUMCOPIESFAT;
    uint16_t __BSMAXALLOCROOTDIR;
    uint16_t __BSMAXSECTORS;
    uint8_t __BSMEDIADESCRIPTOR;
    uint16_t __BSSECTORSPERFAT;
    uint16_t __BSSECTORSPERTRACK;
    uint16_t __BSHEADS;
    uint32_t __BSHIDDENSECTORS;
    uint32_t __BSHUGESECTORS;
    uint8_t __BSDRIVENUMBER;
    uint8_t reserved;
    uint8_t __BSBOOTSIGNATURE;
    uint32_t __BSVOLUMEID;
    char __BSVOLUMELABEL[11];
    char __BSFILESYSTEMTYPE[8];
    uint8_t KELDO_LOAD[0x17A - 0x3E];
    char KELDO_KELDOBIOCOM[11];
    char KELDO_KELDOCOM[11];
    char KELDO_DISKERROR[71];
    uint8_t zeros[0x1FE - 0x1D7];
    uint8_t KELDO_BOOTSIGNATURE[2];
};
static_assert(sizeof(BootSector) == 512, "boot sector size");
static_assert(offsetof(BootSector, __BSOEMNAME) == 0x03, "boot sector layout");
static_assert(offsetof(BootSector, __BSBYTESPERSECTOR) == 0x0B, "boot sector layout");
static_assert(offsetof(BootSector, __BSMEDIADESCRIPTOR) == 0x15, "boot sector layout");
static_assert(offsetof(BootSector, __BSHUGESECTORS) == 0x20, "boot sector layout");
static_assert(offsetof(BootSector, __BSDRIVENUMBER) == 0x24, "boot sector layout");
static_assert(offsetof(BootSector, __BSVOLUMEID) == 0x27, "boot sector layout");
static_assert(offsetof(BootSector, __BSFILESYSTEMTYPE) == 0x36, "boot sector layout");
static_assert(offsetof(BootSector, KELDO_LOAD) == 0x3E, "boot sector layout");
static_assert(offsetof(BootSector, KELDO_KELDOBIOCOM) == 0x17A, "boot sector layout");
static_assert(offsetof(BootSector, KELDO_DISKERROR) == 0x190, "boot sector layout");
static_assert(offsetof(BootSector, KELDO_BOOTSIGNATURE) == 0x1FE, "boot sector layout");

// The geometry record: bytes per sector through the 32-bit sector count.
constexpr uint16_t GEOMETRY_OFFSET = offsetof(BootSector, __BSBYTESPERSECTOR);
constexpr uint16_t GEOMETRY_SIZE = offsetof(BootSector, __BSDRIVENUMBER) - GEOMETRY_OFFSET;
static_assert(GEOMETRY_SIZE == 25, "geometry record size");

// The image at offset 7C00h (kld_boot.ld checks the address).
extern "C" BootSector KELDO_BOOTSECTOR;
// Shows a NUL-terminated text of the program's segment with the boot
// sector's KELDOLOAD_DISPLAYMSG (entries.S).
extern "C" void _DISPLAYMSG(const char* text);
