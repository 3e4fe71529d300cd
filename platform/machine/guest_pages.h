// How guest memory is mapped for the CPU library: read-only, every store
// done by keldo-pc, which keeps translated code in step with what it stores.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>
#include <unicorn/unicorn.h>
#include "machine/guest.h"
#include "machine/lock_sites.h"

// A failed call of the CPU library ends the run with its words.
void check_unicorn(uc_err e, const char* what);

// unicorn 2.0.1 sends every store into memory it may write through a check
// for translated code to discard that costs many times the store itself.
// All memory is therefore mapped read-only, in one piece per area, and the
// CPU's stores are done by the write-protection hook, which costs far less
// (and finds its piece at once). The bytes code has been translated from are
// tracked: a store or a host write that changes one notes it, and the code
// translated from the bytes noted is forgotten before the CPU runs again.
// The ROM area refuses the CPU's stores. Every store and host write is also
// shown to the places where unicorn must stop before a LOCK it cannot
// translate (lock_sites.h).
class GuestPages {
public:
    static constexpr uint32_t PAGE = 0x1000;

    // Maps size bytes of ram (a multiple of PAGE) at address 0, for an
    // engine that has translated no code yet.
    void map(uc_engine* uc, uint8_t* ram, uint32_t size);
    // A store of the CPU into guest memory, from its write hook: the bytes
    // in the page of lin (unicorn hands the bytes of a store that goes on
    // into the next page over one by one afterwards).
    enum class Store { done, changed_code, refused };
    Store store(uint32_t lin, int size, uint64_t value) {
        if (lin - layout::ROM_START < layout::ROM_END - layout::ROM_START) return Store::refused;
        uint32_t n = lin % PAGE + uint32_t(size) <= PAGE ? uint32_t(size) : PAGE - lin % PAGE;
        if (code_pages_[lin / PAGE]) return store_near_code(lin, n, value);
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a value's bytes in memory order");
        switch (n) {
        case 1: ram_[lin] = uint8_t(value); break;
        case 2: std::memcpy(ram_ + lin, &value, 2); break;
        case 4: std::memcpy(ram_ + lin, &value, 4); break;
        default: std::memcpy(ram_ + lin, &value, n);
        }
        wrote(lin, n, value);
        return Store::done;
    }
    // The host or the CPU wrote n bytes at lin (not wrapping), their value v
    // (its bytes past the n are 0).
    void wrote(uint32_t lin, uint32_t n, uint64_t v) {
        if (n <= 8) locks_.wrote(lin, n, v);
        else locks_.wrote(lin, n);
    }
    void wrote(uint32_t lin, uint32_t n) { locks_.wrote(lin, n); }
    // unicorn stopped by itself at lin: at an untranslatable LOCK or not.
    LockSites::Stop lock_stop(uint32_t lin) { return locks_.stopped_at(lin); }
    // Code has been translated from [lin, lin + n).
    void mark_code(uint32_t lin, uint32_t n);
    bool code_at(uint32_t lin) const { return code_bytes_[(lin / 64) % code_bytes_.size()] >> (lin % 64) & 1; }
    bool any_code(uint32_t lin, uint32_t n) const;
    // A byte code was translated from changes.
    void code_written(uint32_t lin);
    // Forgets the code translated from the bytes that changed.
    void forget_written_code();

private:
    Store store_near_code(uint32_t lin, uint32_t n, uint64_t value);

    uc_engine* uc_ = nullptr;
    uint8_t* ram_ = nullptr;
    LockSites locks_;
    std::vector<uint8_t> code_pages_;    // by page: code has been translated from it
    std::vector<uint64_t> code_bytes_;   // a bit for every byte code has been translated from
    std::vector<std::pair<uint32_t, uint32_t>> written_;   // [from, to) of changed code bytes
};
