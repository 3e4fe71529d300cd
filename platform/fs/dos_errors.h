// What the file systems answer the DOS services with: the DOS error codes,
// and the critical error a medium raises, for the services to take the
// critical-error path (INT 24h) with.
#pragma once
#include <cstdint>

// DOS error codes.
namespace err {
constexpr uint16_t INVALID_FUNCTION = 1, FILE_NOT_FOUND = 2, PATH_NOT_FOUND = 3,
                   TOO_MANY_OPEN = 4, ACCESS_DENIED = 5, INVALID_HANDLE = 6, MCB_DESTROYED = 7,
                   NO_MEMORY = 8, INVALID_BLOCK = 9, BAD_ENVIRONMENT = 10, BAD_FORMAT = 11,
                   INVALID_ACCESS = 12, INVALID_DATA = 13, INVALID_DRIVE = 15,
                   CURRENT_DIRECTORY = 16, NOT_SAME_DEVICE = 17, NO_MORE_FILES = 18,
                   WRITE_PROTECT = 19, NOT_READY = 21, GENERAL_FAILURE = 31, SHARING = 32,
                   FILE_EXISTS = 80, CANNOT_MAKE = 82, CRITICAL_FAIL = 83;
}

// A disk error a file service met (a medium not ready, a sector that
// cannot be read): instead of failing, the service takes the critical-error
// path, INT 24h, with these.
struct CriticalError {
    bool pending = false;
    uint8_t drive = 0;
    uint8_t code = 0;      // the block device driver's error code (02h: not ready)
    uint8_t area = 0;      // 0 system area, 1 FAT, 2 root directory, 3 data
    bool write = false;
};
