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

// Conventional memory in single pages, each of which may become a code
// page; video memory and the area above 1 MB in one piece each (code never
// runs there); the ROM area read-only for good.
void GuestPages::map(uc_engine* uc, uint8_t* ram, uint32_t size) {
    uc_ = uc;
    ram_ = ram;
    code_.assign(size / PAGE, false);
    translated_.assign(size / PAGE, false);
    constexpr uint32_t prot = UC_PROT_READ | UC_PROT_EXEC;
    for (uint32_t p = 0; p < CONVENTIONAL_END; p += PAGE) ok(uc_mem_map_ptr(uc, p, PAGE, prot, ram + p), "map memory");
    ok(uc_mem_map_ptr(uc, CONVENTIONAL_END, ROM_START - CONVENTIONAL_END, prot, ram + CONVENTIONAL_END),
       "map video memory");
    ok(uc_mem_map_ptr(uc, ROM_START, ROM_END - ROM_START, prot, ram + ROM_START), "map ROM");
    ok(uc_mem_map_ptr(uc, ROM_END, size - ROM_END, prot, ram + ROM_END), "map memory");
    for (uint32_t p = CONVENTIONAL_END; p < size; p += PAGE) code_[page(p)] = true;   // never made writable
    for (uint32_t p = ROM_START; p < ROM_END; p += PAGE) translated_[page(p)] = true;   // the trap sites
    // A mapping of host memory is not marked read-only in unicorn's memory
    // map by its permissions alone; without the mark, stores would go past
    // the hook into memory as well.
    ok(uc_mem_protect(uc, 0, size, prot), "protect memory");
    ok(uc_hook_add(uc, &write_hook_, UC_HOOK_MEM_WRITE_PROT, (void*)&GuestPages::on_write, this, 1, 0),
       "write hook");
}

// Only pages of conventional memory become code pages; code from the other
// areas is stopped before it runs.
void GuestPages::make_code_pages(uint32_t lin, uint32_t size) {
    for (uint32_t a : {lin, lin + size - 1}) {
        uint32_t p = page(a);
        if (code_[p]) continue;
        code_[p] = true;
        translated_[p] = true;
        ok(uc_mem_protect(uc_, uint64_t(p) * PAGE, PAGE, UC_PROT_ALL), "make a code page");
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
