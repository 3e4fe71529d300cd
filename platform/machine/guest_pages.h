// How guest memory is mapped for the CPU library: page by page, so that the
// pages the CPU runs code from and those that only hold data are kept apart.
#pragma once
#include <cstdint>
#include <vector>
#include <unicorn/unicorn.h>

// unicorn checks every store into memory it may write for translated code to
// discard, at a cost many times that of the store itself. Pages no code has
// run from are therefore mapped read-only, and the stores into them are done
// by the write-protection hook, which costs far less; a page becomes writable
// for the CPU (with unicorn's own check of code writes) before code from it
// first runs. The ROM area stays read-only: a store there is refused.
class GuestPages {
public:
    static constexpr uint32_t PAGE = 0x1000;

    // Maps size bytes of ram (a multiple of PAGE) at address 0.
    void map(uc_engine* uc, uint8_t* ram, uint32_t size);
    // Whether a block of code at [lin, lin + size) lies on a page that is not
    // a code page yet.
    bool needs_code_pages(uint32_t lin, uint32_t size) const {
        return !code_[page(lin)] || !code_[page(lin + size - 1)];
    }
    void make_code_pages(uint32_t lin, uint32_t size);
    // The host writes guest memory behind unicorn's back: a byte it changes
    // that code has been translated from is noted, and the code translated
    // from the bytes noted is forgotten before the CPU runs again.
    void mark_code(uint32_t lin, uint32_t n);
    bool code_at(uint32_t lin) const { return code_bytes_[lin / 64] >> (lin % 64) & 1; }
    bool any_code(uint32_t lin, uint32_t n) const;
    void code_written(uint32_t lin);
    void forget_written_code();

private:
    void protect_data(uint32_t from, uint32_t to);
    static bool on_write(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t value, void* self);
    uint32_t page(uint32_t lin) const { return (lin / PAGE) % uint32_t(code_.size()); }
    uc_engine* uc_ = nullptr;
    uint8_t* ram_ = nullptr;
    std::vector<uint8_t> code_;   // by page: code has run from it (or it must never be written)
    std::vector<uint64_t> code_bytes_;   // a bit for every byte code has been translated from
    std::vector<std::pair<uint32_t, uint32_t>> written_;   // [from, to) of changed code bytes
    uc_hook write_hook_ = 0;
};
