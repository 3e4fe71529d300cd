// Sharing modes.
#include "fs/sharing.h"

namespace {

bool reads(uint8_t access) { return access == 0 || access == 2 || access == 4; }
// Whether sharing mode share keeps others from an access.
bool denies(uint8_t share, uint8_t access) {
    switch (share) {
    case 1: return true;                 // deny all
    case 2: return mode_writes(access);  // deny write
    case 3: return reads(access);        // deny read
    default: return false;               // compatibility, deny none
    }
}

}  // namespace

bool mode_writes(uint8_t mode) {
    uint8_t access = mode & 7;
    return access == 1 || access == 2;
}

bool sharing_allows(const std::vector<uint8_t>& open_modes, uint8_t mode) {
    uint8_t access = mode & 7, share = mode >> 4 & 7;
    for (uint8_t m : open_modes) {
        uint8_t a = m & 7, s = m >> 4 & 7;
        if (denies(s, access) || denies(share, a)) return false;
    }
    return true;
}
