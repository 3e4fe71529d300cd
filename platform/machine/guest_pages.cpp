// Guest memory mapped page by page: read-only data pages written through a
// hook, writable code pages.
#include "machine/guest_pages.h"
#include <algorithm>
#include <stdexcept>
#include <string>
#include "machine/guest.h"

namespace {

constexpr uint32_t ROM_START = uint32_t(layout::ROM_SEG) << 4, ROM_END = 0x100000;
constexpr uint32_t CONVENTIONAL_END = uint32_t(layout::MEMORY_TOP) << 4;

void ok(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(e));
}

}  // namespace

// Conventional memory, video memory, the ROM area and the area above 1 MB in
// one piece each; a page of conventional memory is split off when it becomes
// a code page (code never runs from the other areas).
void GuestPages::map(uc_engine* uc, uint8_t* ram, uint32_t size) {
    uc_ = uc;
    ram_ = ram;
    code_.assign(size / PAGE, 0);
    code_bytes_.assign(size / 64, 0);
    const uint32_t bounds[] = {0, CONVENTIONAL_END, ROM_START, ROM_END, size};
    for (int i = 0; i < 4; ++i)
        ok(uc_mem_map_ptr(uc, bounds[i], bounds[i + 1] - bounds[i], UC_PROT_ALL, ram + bounds[i]), "map memory");
    for (uint32_t p = CONVENTIONAL_END; p < size; p += PAGE) code_[page(p)] = 1;   // never made writable
    protect_data(0, size);
    ok(uc_hook_add(uc, &write_hook_, UC_HOOK_MEM_WRITE_PROT, (void*)&GuestPages::on_write, this, 1, 0),
       "write hook");
}

// A mapping of host memory is not marked read-only in unicorn's memory map
// by its permissions; only a change of them does, and without the mark
// stores would go past the hook into memory as well.
void GuestPages::protect_data(uint32_t from, uint32_t to) {
    if (from < to) ok(uc_mem_protect(uc_, from, to - from, UC_PROT_READ | UC_PROT_EXEC), "protect memory");
}

// unicorn splits the page off its piece of memory and maps the pieces
// around it afresh: they are marked read-only again. Translated code names
// memory by the pieces it was in: the only code translated from the piece is
// the block about to run, which is forgotten first.
void GuestPages::make_code_pages(uint32_t lin, uint32_t size) {
    ok(uc_ctl_remove_cache(uc_, lin, uint64_t(lin) + size), "forget translated code");
    for (uint32_t a : {lin, lin + size - 1}) {
        uint32_t p = page(a);
        if (code_[p]) continue;
        code_[p] = 1;
        ok(uc_mem_protect(uc_, uint64_t(p) * PAGE, PAGE, UC_PROT_ALL), "make a code page");
        uint32_t before = p, after = p + 1;
        while (before > 0 && !code_[before - 1]) --before;
        while (after < code_.size() && !code_[after]) ++after;
        protect_data(before * PAGE, p * PAGE);
        protect_data((p + 1) * PAGE, after * PAGE);
    }
}

// A store into a read-only page: done here, the bytes in the page of addr
// (unicorn hands the bytes in the next page over one by one afterwards).
// In the ROM area the store is refused and ends the run as a fault.
bool GuestPages::on_write(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t value, void* self) {
    auto& g = *static_cast<GuestPages*>(self);
    uint32_t a = uint32_t(addr);
    if (a >= ROM_START && a < ROM_END) return false;
    for (int i = 0; i < size && (a + uint32_t(i)) / PAGE == a / PAGE; ++i)
        g.ram_[a + uint32_t(i)] = uint8_t(uint64_t(value) >> (8 * i));
    return true;
}

void GuestPages::code_written(uint32_t lin) {
    if (!written_.empty() && lin >= written_.back().first && lin <= written_.back().second) {
        written_.back().second = std::max(written_.back().second, lin + 1);
        return;
    }
    written_.push_back({lin, lin + 1});
}

void GuestPages::forget_written_code() {
    for (const auto& w : written_) ok(uc_ctl_remove_cache(uc_, w.first, w.second), "forget translated code");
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
    for (uint32_t a = lin; a < lin + n; ++a) code_bytes_[(a / 64) % code_bytes_.size()] |= uint64_t(1) << (a % 64);
}
