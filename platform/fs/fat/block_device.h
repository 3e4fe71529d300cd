// What a FAT file system reads and writes: the bytes of the volume in a
// drive, as the drive's hardware gives them, with the driver's error codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fat {

// Block device driver error codes, as INT 24h takes them.
namespace fault {
constexpr uint8_t WRITE_PROTECT = 0x00, NOT_READY = 0x02, NOT_FOUND = 0x08, WRITE_FAULT = 0x0A,
                  READ_FAULT = 0x0B;
}

// The volume on one medium: offsets count from the volume's first byte.
class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    virtual uint64_t size() const = 0;
    virtual bool writable() const = 0;
    // False with a driver error code when the medium refuses.
    virtual bool read(uint64_t off, void* buf, size_t n, uint8_t& error) = 0;
    virtual bool write(uint64_t off, const void* buf, size_t n, uint8_t& error) = 0;
};

// The drive that holds the medium: the same device object while the same
// medium stays in it.
class Medium {
public:
    virtual ~Medium() = default;
    virtual std::shared_ptr<BlockDevice> current() = 0;
};

}  // namespace fat
