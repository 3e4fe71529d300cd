// The places where unicorn stops before an untranslatable LOCK.
#include "machine/lock_sites.h"
#include <algorithm>
#include "machine/guest_pages.h"
#include "machine/lock_prefix.h"

namespace {

constexpr uint32_t CHUNK = 16;
// An F0h this far before a chunk's start, or this far after it, keeps its
// bit set: a write into the chunk may make a place of an instruction start
// 16 bytes before it, whose F0h lies up to 13 bytes further on.
constexpr uint32_t BEFORE = 16, AFTER = 46;
// A place is an F0h or a run of prefixes up to one (14 prefixes at most).
constexpr uint32_t RUN = 14;

constexpr bool makes_place(unsigned b) {
    switch (b) {
    case 0x0F: case 0x38: case 0x39: case 0xA3: case 0xA6: case 0xA7: case 0xAB: case 0xB3: case 0xBB: return true;
    default: return is_prefix(uint8_t(b));
    }
}

constexpr uint64_t makes_place_bits(unsigned word) {
    uint64_t bits = 0;
    for (unsigned b = 0; b < 64; ++b)
        if (makes_place(word * 64 + b)) bits |= uint64_t(1) << b;
    return bits;
}

}  // namespace

const uint64_t LockSites::MAKES_PLACE[4] = {makes_place_bits(0), makes_place_bits(1), makes_place_bits(2),
                                            makes_place_bits(3)};

void LockSites::attach(uc_engine* uc, const uint8_t* ram, uint32_t size) {
    uc_ = uc;
    ram_ = ram;
    if (places_.empty()) {
        size_ = size;
        places_.assign(size / 64 + 1, 0);
        near_.assign(size / CHUNK + 1, 0);
    }
    former_.clear();   // no code translated in the new engine
    check_unicorn(uc_ctl_exits_enable(uc), "stop before given instructions");
    set_exits();
}

bool LockSites::untranslatable(uint32_t lin) const {
    return is_prefix(ram_[lin]) && lock_use(ram_ + lin, size_ - lin) == LockUse::untranslatable;
}

void LockSites::wrote(uint32_t lin, uint32_t n) {
    if (!n) return;
    for (uint32_t f = lin; f < lin + n; ++f) {
        const void* q = std::memchr(ram_ + f, 0xF0, lin + n - f);
        if (!q) break;
        f = uint32_t(static_cast<const uint8_t*>(q) - ram_);
        note_f0(f);
    }
    if (n <= CHUNK) {   // within reach of the chunk of lin
        if (near_f0(lin)) look_near(lin);
        return;
    }
    look(lin >= BEFORE ? lin - BEFORE : 0, std::min(lin + n + AFTER - BEFORE, size_));
}

void LockSites::wrote_near(uint32_t lin, uint32_t n, uint64_t v) {
    if (has_f0(v)) note_f0s(lin, n);
    if (may_make_place(lin, n, v)) look_near(lin);
}

void LockSites::note_f0s(uint32_t lin, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (ram_[lin + i] == 0xF0) note_f0(lin + i);
}

// The chunks c with c * 16 - 16 <= at < c * 16 + 46.
void LockSites::note_f0(uint32_t at) {
    uint32_t first = at >= AFTER - 1 ? (at - (AFTER - 1) + CHUNK - 1) / CHUNK : 0;
    uint32_t last = std::min((at + BEFORE) / CHUNK, size_ / CHUNK);
    for (uint32_t c = first; c <= last; ++c) near_[c] = 1;
}

void LockSites::look_near(uint32_t lin) {
    uint32_t c = lin / CHUNK, start = c * CHUNK;
    if (!look(start >= BEFORE ? start - BEFORE : 0, std::min(start + AFTER, size_)))
        near_[c] = 0;
}

// The places in [from, to) are looked at again, and the instruction starts
// there up to an F0h; whether an F0h was seen.
bool LockSites::look(uint32_t from, uint32_t to) {
    bool changed = false;
    for (uint32_t w = from / 64; count_ && w <= (to - 1) / 64; ++w) {
        for (uint64_t b = places_[w]; b; b &= b - 1) {
            uint32_t p = w * 64 + unsigned(__builtin_ctzll(b));
            if (p < from || p >= to || untranslatable(p)) continue;
            drop(p);
            changed = true;
        }
    }
    bool seen = false;
    for (uint32_t f = from; f < to; ++f) {
        const void* q = std::memchr(ram_ + f, 0xF0, to - f);
        if (!q) break;
        f = uint32_t(static_cast<const uint8_t*>(q) - ram_);
        seen = true;
        for (uint32_t p = f; p >= from && f - p < RUN && is_prefix(ram_[p]); --p) {
            if (!place(p) && untranslatable(p)) {
                places_[p / 64] |= uint64_t(1) << (p % 64);
                ++count_;
                changed = true;
            }
            if (p == 0) break;
        }
    }
    if (changed) set_exits();
    return seen;
}

void LockSites::drop(uint32_t lin) {
    places_[lin / 64] &= ~(uint64_t(1) << (lin % 64));
    --count_;
    former_.push_back(lin);
}

LockSites::Stop LockSites::stopped_at(uint32_t lin) {
    if (lin < size_ && place(lin)) {
        if (untranslatable(lin)) return Stop::place;
        drop(lin);
        set_exits();
        return Stop::former;
    }
    return std::find(former_.begin(), former_.end(), lin) != former_.end() ? Stop::former : Stop::none;
}

std::vector<uint32_t> LockSites::take_former() {
    std::vector<uint32_t> f;
    f.swap(former_);
    return f;
}

void LockSites::set_exits() {
    std::vector<uint64_t> exits;
    exits.reserve(count_);
    for (uint32_t w = 0; w < places_.size() && exits.size() < count_; ++w)
        for (uint64_t b = places_[w]; b; b &= b - 1) exits.push_back(uint64_t(w) * 64 + unsigned(__builtin_ctzll(b)));
    check_unicorn(uc_ctl_set_exits(uc_, exits.data(), exits.size()), "stop before given instructions");
}
