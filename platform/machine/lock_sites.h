// The places in guest memory where an instruction with a LOCK that unicorn
// cannot translate would start, kept as unicorn's exits.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>
#include <unicorn/unicorn.h>

// unicorn (2.0.1) aborts the whole process when it translates one of the
// instructions lock_prefix.h calls untranslatable, wherever the CPU comes to
// run it. Every place where one would start is therefore one of unicorn's
// exits: it stops there before translating, and keldo-pc reports the invalid
// opcode. The places follow every store of the CPU and every write of the
// host. A place starts at most 16 bytes before the byte that made it one and
// holds an F0h among its first 14 bytes, so a write is looked at further
// only near an F0h: a flag for every 16 bytes tells whether an F0h was
// written within reach of them (from 16 bytes before to 46 after their
// start), and is cleared when a look finds none there any more (a byte, not
// a bit, which the store hook reads in fewer instructions).
class LockSites {
public:
    // The memory of a new engine, with the places found so far as its exits.
    void attach(uc_engine* uc, const uint8_t* ram, uint32_t size);

    // n bytes (1 to 16, not wrapping) at lin were written, their value v
    // when n is at most 8.
    // (The bytes of v past the n written are 0.)
    void wrote(uint32_t lin, uint32_t n, uint64_t v) {
        bool f0 = n <= 4 ? has_f0(uint32_t(v)) : has_f0(v);
        if (__builtin_expect(f0 || near_f0(lin), 0)) wrote_near(lin, n, v);
    }
    // Any number of bytes written, looked at in memory.
    void wrote(uint32_t lin, uint32_t n);

    // unicorn stopped at lin by itself: whether it was at a place (which
    // holds its instruction still), at a place that is none any more (the
    // code unicorn translated with a stop before it goes when the code that
    // changed is forgotten), or neither.
    enum class Stop { none, place, former };
    Stop stopped_at(uint32_t lin);
    // The former places whose translated code is to go, for forgetting.
    std::vector<uint32_t> take_former();

private:
    static bool has_f0(uint64_t v) {
        uint64_t x = v ^ 0xF0F0F0F0F0F0F0F0u;
        return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
    }
    static bool has_f0(uint32_t v) {
        uint32_t x = v ^ 0xF0F0F0F0u;
        return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;
    }
    bool near_f0(uint32_t lin) const { return near_[lin / 16]; }
    // Whether the n bytes v written at lin may have made a place: a place
    // that is none any more is found when unicorn stops there (stopped_at),
    // so only a new one matters. It takes a prefix, 0Fh or one of the
    // opcodes written, or a ModRM byte after 38h, 39h, A3h, ABh, B3h or BBh.
    bool may_make_place(uint32_t lin, uint32_t n, uint64_t v) const {
        if (lin > 0 && (MAKES_PLACE[ram_[lin - 1] >> 6] >> (ram_[lin - 1] & 63) & 1)) return true;
        for (uint32_t i = 0; i < n; ++i, v >>= 8)
            if (MAKES_PLACE[(v & 0xFF) >> 6] >> (v & 63) & 1) return true;
        return false;
    }
    static const uint64_t MAKES_PLACE[4];
    bool place(uint32_t lin) const { return places_[lin / 64] >> (lin % 64) & 1; }
    bool untranslatable(uint32_t lin) const;
    void wrote_near(uint32_t lin, uint32_t n, uint64_t v);
    void note_f0s(uint32_t lin, uint32_t n);
    void note_f0(uint32_t at);
    void look_near(uint32_t lin);
    bool look(uint32_t from, uint32_t to);
    void drop(uint32_t lin);
    void set_exits();

    uc_engine* uc_ = nullptr;
    const uint8_t* ram_ = nullptr;
    uint32_t size_ = 0;
    std::vector<uint64_t> places_;   // a bit for every byte
    uint32_t count_ = 0;
    std::vector<uint8_t> near_;      // for every 16 bytes: an F0h within reach
    std::vector<uint32_t> former_;
};
