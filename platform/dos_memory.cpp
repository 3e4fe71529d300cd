// Memory control blocks and the allocation services 48h, 49h and 4Ah.
#include "dos.h"

namespace {

struct Mcb {
    Machine* mp;
    Machine& m() const { return *mp; }
    uint16_t seg;
    uint8_t kind() const { return m().rd8(RealAddr{seg, 0}); }
    uint16_t owner() const { return m().rd16(RealAddr{seg, 1}); }
    uint16_t size() const { return m().rd16(RealAddr{seg, 3}); }
    void set(uint8_t kind, uint16_t owner, uint16_t size) {
        m().wr8(RealAddr{seg, 0}, kind);
        m().wr16(RealAddr{seg, 1}, owner);
        m().wr16(RealAddr{seg, 3}, size);
    }
    void set_owner(uint16_t o) { m().wr16(RealAddr{seg, 1}, o); }
    bool valid() const { return kind() == 'M' || kind() == 'Z'; }
    bool last() const { return kind() == 'Z'; }
    Mcb next() const { return {mp, uint16_t(seg + size() + 1)}; }
};

// Joins a free block with the free blocks that follow it.
void coalesce(Mcb b) {
    while (!b.last()) {
        Mcb n = b.next();
        if (!n.valid() || n.owner() != 0) break;
        b.set(n.kind(), 0, uint16_t(b.size() + n.size() + 1));
    }
}

// Cuts a block to `paragraphs`, making the rest a free block.
void split(Mcb b, uint16_t paragraphs) {
    if (b.size() <= paragraphs) return;
    Mcb rest{b.mp, uint16_t(b.seg + paragraphs + 1)};
    rest.set(b.kind(), 0, uint16_t(b.size() - paragraphs - 1));
    for (int i = 0; i < 8; ++i) b.m().wr8(RealAddr{rest.seg, uint16_t(8 + i)}, 0);
    b.set('M', b.owner(), paragraphs);
    coalesce(rest);
}

}  // namespace

uint16_t Dos::mcb_alloc(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
    largest = 0;
    for (Mcb b{&m, layout::FIRST_MCB};; b = b.next()) {
        if (!b.valid()) return 0;
        if (b.owner() == 0) {
            coalesce(b);
            if (b.size() >= paragraphs) {
                split(b, paragraphs);
                b.set_owner(owner);
                for (int i = 0; i < 8; ++i) m.wr8(RealAddr{b.seg, uint16_t(8 + i)}, 0);
                return uint16_t(b.seg + 1);
            }
            largest = std::max(largest, b.size());
        }
        if (b.last()) return 0;
    }
}

uint16_t Dos::mcb_free(uint16_t segment) {
    Mcb b{&m, uint16_t(segment - 1)};
    if (!b.valid()) return err::INVALID_BLOCK;
    b.set_owner(0);
    return 0;
}

uint16_t Dos::mcb_resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    Mcb b{&m, uint16_t(segment - 1)};
    largest = 0;
    if (!b.valid()) return err::INVALID_BLOCK;
    if (paragraphs <= b.size()) {
        split(b, paragraphs);
        return 0;
    }
    // Growing: take in the free blocks that follow.
    uint16_t available = b.size();
    if (!b.last()) {
        Mcb n = b.next();
        if (n.valid() && n.owner() == 0) {
            coalesce(n);
            available = uint16_t(b.size() + n.size() + 1);
            if (available >= paragraphs) {
                b.set(n.kind(), b.owner(), available);
                split(b, paragraphs);
                return 0;
            }
        }
    }
    largest = available;
    return err::NO_MEMORY;
}

void Dos::mcb_free_owned_by(uint16_t owner) {
    for (Mcb b{&m, layout::FIRST_MCB};; b = b.next()) {
        if (!b.valid()) return;
        if (b.owner() == owner) b.set_owner(0);
        if (b.last()) return;
    }
}

void Dos::mcb_set_name(uint16_t segment, const std::string& name) {
    for (int i = 0; i < 8; ++i)
        m.wr8(RealAddr{uint16_t(segment - 1), uint16_t(8 + i)}, i < int(name.size()) ? uint8_t(name[i]) : 0);
}

void register_memory_services(Dos& dos) {
    dos.on(0x48, [&dos](Cpu& c) {
        uint16_t largest;
        uint16_t seg = dos.mcb_alloc(c.bx(), dos.current_psp, largest);
        if (seg) {
            c.set_ax(seg);
            c.ok();
        } else {
            c.set_bx(largest);
            c.fail(err::NO_MEMORY);
        }
    });
    dos.on(0x49, [&dos](Cpu& c) {
        if (uint16_t e = dos.mcb_free(c.es)) c.fail(e);
        else c.ok();
    });
    dos.on(0x4A, [&dos](Cpu& c) {
        uint16_t largest;
        if (uint16_t e = dos.mcb_resize(c.es, c.bx(), largest)) {
            c.set_bx(largest);
            c.fail(e);
        } else {
            c.ok();
        }
    });
}
