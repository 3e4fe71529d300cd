// The host side of an open file or device, as one entry of the system file
// table holds it: the devices of the DOS kernel and the open files of the
// file systems alike.
#pragma once
#include <cstdint>
#include <string>
#include "machine/guest.h"

// The DOS kernel a device works for; a file system's files ignore it.
class Dos;

// Device information word bits (IOCTL 4400h).
namespace devinfo {
constexpr uint16_t STDIN = 0x01, STDOUT = 0x02, NUL = 0x04, CLOCK = 0x08, SPECIAL = 0x10,
                   RAW = 0x20, NOT_EOF = 0x40, DEVICE = 0x80, NOT_WRITTEN = 0x40;
}

struct IoResult {
    bool ok = true;
    uint16_t error = 0;
    uint32_t count = 0;
    bool interrupted = false;   // a Ctrl-C took over: the service must return at once
};

// The host side of an open file or device (one system file table entry).
class FileObject {
public:
    virtual ~FileObject() = default;
    virtual uint16_t device_info() const = 0;        // bit 7: character device
    virtual IoResult read(Dos& dos, Cpu& c, uint32_t pos, uint8_t* buf, uint32_t n) = 0;
    // A write of 0 bytes to a file truncates it at pos.
    virtual IoResult write(Dos& dos, Cpu& c, uint32_t pos, const uint8_t* buf, uint32_t n) = 0;
    virtual uint32_t size() const { return 0; }
    virtual void commit() {}
    virtual uint16_t start_cluster() const { return 0; }
    virtual uint16_t time_word() const { return 0; }
    virtual uint16_t date_word() const { return 0; }
    virtual uint8_t attributes() const { return 0; }
    virtual std::string fcb_name() const = 0;        // 11 characters, blank padded
};
