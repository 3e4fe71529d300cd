// Guest memory mapped read-only, the CPU's stores done by keldo-pc.
#include "machine/guest_pages.h"
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

void check_unicorn(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(e));
}

// Conventional memory, video memory, the ROM area and the area above 1 MB
// in one piece each, conventional memory first: unicorn looks a store's
// piece up from the first one. A mapping of host memory is not marked
// read-only in unicorn's memory map by its permissions; only a change of
// them does, and without the mark stores would go past the hook into memory
// as well.
void GuestPages::map(uc_engine* uc, uint8_t* ram, uint32_t size) {
    uc_ = uc;
    ram_ = ram;
    code_pages_.assign(size / PAGE, 0);
    code_bytes_.assign(size / 64, 0);
    written_.clear();
    const uint32_t bounds[] = {0, layout::CONVENTIONAL_END, layout::ROM_START, layout::ROM_END, size};
    for (int i = 0; i < 4; ++i)
        check_unicorn(uc_mem_map_ptr(uc, bounds[i], bounds[i + 1] - bounds[i], UC_PROT_ALL, ram + bounds[i]), "map memory");
    check_unicorn(uc_mem_protect(uc, 0, size, UC_PROT_READ | UC_PROT_EXEC), "protect memory");
    locks_.attach(uc, ram, size);
}

// Only a byte that changes and holds code is noted.
GuestPages::Store GuestPages::store_near_code(uint32_t lin, uint32_t n, uint64_t value) {
    Store result = Store::done;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = uint8_t(value >> (8 * i));
        if (ram_[lin + i] == b) continue;
        if (code_at(lin + i)) {
            code_written(lin + i);
            result = Store::changed_code;
        }
        ram_[lin + i] = b;
    }
    wrote(lin, n, value);
    return result;
}

void GuestPages::code_written(uint32_t lin) {
    if (!written_.empty() && lin >= written_.back().first && lin <= written_.back().second) {
        written_.back().second = std::max(written_.back().second, lin + 1);
        return;
    }
    written_.push_back({lin, lin + 1});
}

// No translated code covers the bytes forgotten any more.
void GuestPages::forget_written_code() {
    // Code translated with a stop before a place that is none any more.
    for (uint32_t lin : locks_.take_former()) {
        if (lin > 0) code_written(lin - 1);
        code_written(lin);
    }
    for (const auto& w : written_) {
        check_unicorn(uc_ctl_remove_cache(uc_, w.first, w.second), "forget translated code");
        for (uint32_t a = w.first; a < w.second; ++a) code_bytes_[(a / 64) % code_bytes_.size()] &= ~(uint64_t(1) << (a % 64));
    }
    written_.clear();
}

bool GuestPages::any_code(uint32_t lin, uint32_t n) const {
    for (uint32_t a = lin, end = lin + n; a < end;) {
        uint32_t bits = std::min<uint32_t>(64 - a % 64, end - a);
        uint64_t mask = (bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1) << (a % 64);
        if (code_bytes_[(a / 64) % code_bytes_.size()] & mask) return true;
        a += bits;
    }
    return false;
}

void GuestPages::mark_code(uint32_t lin, uint32_t n) {
    for (uint32_t a = lin; a < lin + n; ++a) {
        code_bytes_[(a / 64) % code_bytes_.size()] |= uint64_t(1) << (a % 64);
        code_pages_[(a / PAGE) % code_pages_.size()] = 1;
    }
}
