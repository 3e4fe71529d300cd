// Memory control blocks and the allocation services 48h, 49h, 4Ah and 58h.
#include <algorithm>
#include "dos/dos.h"

namespace {

// One memory control block: the paragraph before the block it describes.
struct Mcb {
    Machine* mp;
    uint16_t seg;
    Machine& m() const { return *mp; }
    uint8_t kind() const { return m().rd8(RealAddr{seg, 0}); }
    uint16_t owner() const { return m().rd16(RealAddr{seg, 1}); }
    uint16_t size() const { return m().rd16(RealAddr{seg, 3}); }
    void set(uint8_t kind, uint16_t owner, uint16_t size) {
        m().wr8(RealAddr{seg, 0}, kind);
        m().wr16(RealAddr{seg, 1}, owner);
        m().wr16(RealAddr{seg, 3}, size);
    }
    void set_owner(uint16_t o) { m().wr16(RealAddr{seg, 1}, o); }
    void clear_name() {
        for (int i = 0; i < 8; ++i) m().wr8(RealAddr{seg, uint16_t(8 + i)}, 0);
    }
    bool valid() const { return kind() == 'M' || kind() == 'Z'; }
    bool last() const { return kind() == 'Z'; }
    bool free() const { return owner() == 0; }
    Mcb next() const { return {mp, uint16_t(seg + size() + 1)}; }
    uint16_t block() const { return uint16_t(seg + 1); }
};

// Walks the chain from the first block; false when it is broken (a block
// that is no control block, or one that runs past the top of memory).
template <typename F>
bool walk(Machine& m, F&& visit) {
    Mcb b{&m, layout::FIRST_MCB};
    for (unsigned n = 0; n < 0x10000; ++n) {
        if (!b.valid() || uint32_t(b.seg) + b.size() + 1 > 0x10000) return false;
        if (!visit(b)) return true;
        if (b.last()) return true;
        b = b.next();
    }
    return false;
}

// Joins a free block with the free blocks that follow it.
void coalesce(Mcb b) {
    while (!b.last()) {
        Mcb n = b.next();
        if (!n.valid() || !n.free()) break;
        b.set(n.kind(), 0, uint16_t(b.size() + n.size() + 1));
    }
}

// Cuts a block to `paragraphs`, making the rest a free block.
void split(Mcb b, uint16_t paragraphs) {
    if (b.size() <= paragraphs) return;
    Mcb rest{b.mp, uint16_t(b.seg + paragraphs + 1)};
    rest.set(b.kind(), 0, uint16_t(b.size() - paragraphs - 1));
    rest.clear_name();
    b.set('M', b.owner(), paragraphs);
    coalesce(rest);
}

// The control block of a block segment, if it is one in the chain: 0 or an error.
uint16_t find_block(Machine& m, uint16_t segment, Mcb& out) {
    bool found = false;
    bool intact = walk(m, [&](Mcb b) {
        if (b.block() == segment) {
            out = b;
            found = true;
            return false;
        }
        return true;
    });
    if (found) return 0;
    return intact ? err::INVALID_BLOCK : err::MCB_DESTROYED;
}

}  // namespace

uint16_t Dos::mcb_alloc(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
    largest = 0;
    Mcb chosen{&m, 0};
    bool intact = walk(m, [&](Mcb b) {
        if (!b.free()) return true;
        coalesce(b);
        if (b.size() >= paragraphs) {
            bool better = !chosen.seg;
            if (alloc_strategy == 1) better = better || b.size() < chosen.size();   // best fit
            if (alloc_strategy == 2) better = true;                                 // last fit
            if (better) chosen = b;
            if (alloc_strategy == 0) return false;                                  // first fit
        }
        largest = std::max(largest, b.size());
        return true;
    });
    if (!intact || !chosen.seg) return 0;
    if (alloc_strategy == 2 && chosen.size() > paragraphs) {
        // Last fit takes the top of the block and leaves the bottom free.
        uint16_t rest = uint16_t(chosen.size() - paragraphs - 1);
        Mcb top{&m, uint16_t(chosen.seg + rest + 1)};
        top.set(chosen.kind(), owner, paragraphs);
        chosen.set('M', 0, rest);
        top.clear_name();
        return top.block();
    }
    split(chosen, paragraphs);
    chosen.set_owner(owner);
    chosen.clear_name();
    return chosen.block();
}

uint16_t Dos::mcb_largest() {
    uint16_t largest = 0;
    walk(m, [&](Mcb b) {
        if (b.free()) {
            coalesce(b);
            largest = std::max(largest, b.size());
        }
        return true;
    });
    return largest;
}

uint16_t Dos::mcb_shortage() {
    return walk(m, [](Mcb) { return true; }) ? err::NO_MEMORY : err::MCB_DESTROYED;
}

uint16_t Dos::mcb_free(uint16_t segment) {
    Mcb b{&m, 0};
    if (uint16_t e = find_block(m, segment, b)) return e;
    b.set_owner(0);
    return 0;
}

uint16_t Dos::mcb_resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
    Mcb b{&m, 0};
    largest = 0;
    if (uint16_t e = find_block(m, segment, b)) return e;
    if (paragraphs <= b.size()) {
        split(b, paragraphs);
        return 0;
    }
    // Growing: take in the free blocks that follow.
    uint32_t available = b.size();
    if (!b.last()) {
        Mcb n = b.next();
        if (n.valid() && n.free()) {
            coalesce(n);
            available = uint32_t(b.size()) + n.size() + 1;
            if (available >= paragraphs) {
                b.set(n.kind(), b.owner(), uint16_t(available));
                split(b, paragraphs);
                return 0;
            }
        }
    }
    largest = uint16_t(std::min<uint32_t>(available, 0xFFFF));
    return err::NO_MEMORY;
}

void Dos::mcb_free_owned_by(uint16_t owner) {
    walk(m, [&](Mcb b) {
        if (b.owner() == owner) b.set_owner(0);
        return true;
    });
}

void Dos::mcb_set_name(uint16_t segment, const std::string& name) {
    for (int i = 0; i < 8; ++i)
        m.wr8(RealAddr{uint16_t(segment - 1), uint16_t(8 + i)}, i < int(name.size()) ? uint8_t(name[i]) : 0);
}

namespace {

void allocate(Dos& dos, Cpu& c) {
    uint16_t largest;
    uint16_t seg = dos.mcb_alloc(c.bx(), dos.current_psp, largest);
    if (seg) {
        c.set_ax(seg);
        c.ok();
    } else {
        c.set_bx(largest);
        c.fail(dos.mcb_shortage());
    }
}

void resize(Dos& dos, Cpu& c) {
    uint16_t largest;
    if (uint16_t e = dos.mcb_resize(c.es, c.bx(), largest)) {
        if (e == err::NO_MEMORY) c.set_bx(largest);
        c.fail(e);
    } else {
        c.ok();
    }
}

// 58h: the allocation strategy (first, best or last fit); no upper memory.
void strategy(Dos& dos, Cpu& c) {
    switch (c.al()) {
    case 0x00: c.set_ax(dos.alloc_strategy); c.ok(); break;
    case 0x01:
        if ((c.bl() & 0x3F) > 2) return c.fail(err::INVALID_FUNCTION);
        dos.alloc_strategy = uint8_t(c.bl() & 0x3F);
        c.ok();
        break;
    case 0x02: c.set_al(0); c.ok(); break;   // upper memory is not linked
    case 0x03:
        if (c.bx()) c.fail(err::INVALID_FUNCTION);
        else c.ok();
        break;
    default: c.fail(err::INVALID_FUNCTION);
    }
}

}  // namespace

void register_memory_services(Dos& dos) {
    dos.on(0x48, [&dos](Cpu& c) { allocate(dos, c); });
    dos.on(0x49, [&dos](Cpu& c) {
        if (uint16_t e = dos.mcb_free(c.es)) c.fail(e);
        else c.ok();
    });
    dos.on(0x4A, [&dos](Cpu& c) { resize(dos, c); });
    dos.on(0x58, [&dos](Cpu& c) { strategy(dos, c); });
}
