// keldo-pc's machine, screen and memory control blocks on their own,
// without a program: the interrupt vectors' trap sites, scrolling and
// teletype output, and the arena's allocation rules.
#include <gtest/gtest.h>
#include "machine/clock.h"
#include "bios/console.h"
#include "dos/dos.h"
#include "machine/machine.h"

namespace {

TEST(Machine, EveryVectorStartsAtItsTrapSite) {
    Machine m;
    for (int n : {0x00, 0x10, 0x21, 0x2E, 0xFF}) {
        RealAddr v = m.vector(uint8_t(n));
        EXPECT_EQ(v, Machine::trap_address(uint16_t(n))) << n;
        EXPECT_EQ(m.rd8(v.linear()), 0xCD);              // INT
        EXPECT_EQ(m.rd8(v.linear() + 1), layout::TRAP_VECTOR);
        EXPECT_EQ(m.rd8(v.linear() + 2), 0xCF);          // IRET
    }
    RealAddr extra = Machine::trap_address(TRAP_CTRLC_RETURN);
    EXPECT_EQ(m.rd8(extra.linear() + 2), 0xCB);          // RETF: reached by far calls
    EXPECT_LT(Machine::trap_address(TRAP_COUNT - 1).off + layout::TRAP_SIZE, layout::ROM_DATA + 1);
}

struct ScreenTest : ::testing::Test {
    Machine m;
    Screen s{m, 25};
    std::string row(int r) {
        std::string out;
        for (int c = 0; c < Screen::COLS; ++c) out += char(s.read_cell(0, r, c));
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
    void type(const std::string& text) {
        for (char ch : text) s.put(uint8_t(ch));
    }
};

TEST_F(ScreenTest, TeletypeWrapsAndScrollsAtTheBottom) {
    s.set_cursor(0, 24, 78);
    type("abc");
    EXPECT_EQ(row(23).substr(78), "ab");   // the last row moved up by one
    EXPECT_EQ(row(24), "c");
    EXPECT_EQ(s.cursor_row(0), 24);
    EXPECT_EQ(s.cursor_col(0), 1);
    type("\b\bX\r\n");   // a backspace stops at column 0
    EXPECT_EQ(row(23), "X");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(s.cursor_row(0), 24);
    EXPECT_EQ(s.cursor_col(0), 0);
}

TEST_F(ScreenTest, ScrollWindowsAndBlank) {
    for (int r = 0; r < 4; ++r) {
        s.set_cursor(0, r, 0);
        type(std::string(3, char('A' + r)));
    }
    s.scroll_up(1, 0x07, 0, 0, 2, 79);
    EXPECT_EQ(row(0), "BBB");
    EXPECT_EQ(row(1), "CCC");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "DDD");   // outside the window
    s.scroll_down(2, 0x1F, 0, 1, 3, 79);
    EXPECT_EQ(row(0), "B");
    EXPECT_EQ(row(2), " BB");   // column 0 is outside the window
    EXPECT_EQ(row(3), "DCC");
    EXPECT_EQ(s.read_cell(0, 0, 1), 0x1F20);   // blanked with the given attribute
    s.scroll_down(1, 0x07, 1, 0, 3, 79);         // whole rows
    EXPECT_EQ(row(0), "B");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "C");
    EXPECT_EQ(row(3), " BB");
    s.scroll_up(0, 0x07, 0, 0, 24, 79);         // 0 lines: the whole window
    for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), "") << r;
}

TEST_F(ScreenTest, CellsOutsideAreNotWritten) {
    uint32_t after = (uint32_t(layout::VIDEO_SEG) << 4) + 0x8000;
    s.write_cell(0, 25, 0, 'X', 7);
    s.write_cell(8, 0, 0, 'X', 7);
    s.write_cell(0, 0, 80, 'X', 7);
    EXPECT_EQ(m.rd8(after), 0);
    EXPECT_EQ(s.read_cell(0, 99, 0), 0x0720);
    EXPECT_FALSE(s.set_active_page(8));
    EXPECT_TRUE(s.set_active_page(7));
}

TEST(ScreenPages, FitIntoTextMemory) {
    Machine m;
    EXPECT_EQ(Screen(m, 25).pages(), 8);
    EXPECT_EQ(Screen(m, 43).pages(), 4);
    EXPECT_EQ(Screen(m, 50).pages(), 4);
}

struct Arena : ::testing::Test {
    Machine m;
    Screen screen{m, 25};
    Console con{m, screen};
    Clock clock;
    Dos dos{m, con, screen, clock};
    uint16_t alloc(uint16_t paragraphs, uint16_t owner = 0x1234) {
        uint16_t largest;
        return dos.mcb_alloc(paragraphs, owner, largest);
    }
};

TEST_F(Arena, StartsAsOneFreeBlockUpToTheTop) {
    EXPECT_EQ(dos.mcb_largest(), layout::MEMORY_TOP - layout::FIRST_MCB - 1);
    EXPECT_EQ(m.rd8(RealAddr{layout::FIRST_MCB, 0}), 'Z');
}

TEST_F(Arena, FreedNeighboursJoin) {
    uint16_t total = dos.mcb_largest();
    uint16_t a = alloc(0x10), b = alloc(0x20), c = alloc(0x30);
    EXPECT_EQ(b, a + 0x11);
    EXPECT_EQ(c, b + 0x21);
    EXPECT_EQ(dos.mcb_free(b), 0);
    EXPECT_EQ(dos.mcb_free(a), 0);
    EXPECT_EQ(alloc(0x31), a);   // a and b together, with b's control block
    EXPECT_EQ(dos.mcb_free(a), 0);
    EXPECT_EQ(dos.mcb_free(c), 0);
    EXPECT_EQ(dos.mcb_largest(), total);
}

TEST_F(Arena, ResizeReportsWhatTheBlockCouldHave) {
    uint16_t a = alloc(0x10);
    uint16_t b = alloc(0x10);
    uint16_t largest;
    EXPECT_EQ(dos.mcb_resize(a, 0x20, largest), err::NO_MEMORY);
    EXPECT_EQ(largest, 0x10);
    dos.mcb_free(b);
    EXPECT_EQ(dos.mcb_resize(a, 0xFFFF, largest), err::NO_MEMORY);
    EXPECT_EQ(largest, dos.mcb_largest() + 0x11);
    EXPECT_EQ(dos.mcb_resize(a, 0x100, largest), 0);
    EXPECT_EQ(m.rd16(RealAddr{uint16_t(a - 1), 3}), 0x100);
}

TEST_F(Arena, OnlyBlocksOfTheChainAreFreed) {
    uint16_t a = alloc(0x10);
    EXPECT_EQ(dos.mcb_free(uint16_t(a + 1)), err::INVALID_BLOCK);
    uint16_t largest;
    EXPECT_EQ(dos.mcb_resize(uint16_t(a + 5), 1, largest), err::INVALID_BLOCK);
    // A control block overwritten by a program breaks the chain.
    m.wr8(RealAddr{uint16_t(a - 1), 0}, 'X');
    EXPECT_EQ(dos.mcb_free(a), err::MCB_DESTROYED);
    EXPECT_EQ(alloc(1), 0);
}

TEST_F(Arena, OwnedBlocksAreFreedTogether) {
    uint16_t a = alloc(0x10, 0x500), b = alloc(0x10, 0x600), c = alloc(0x10, 0x500);
    dos.mcb_free_owned_by(0x500);
    EXPECT_EQ(m.rd16(RealAddr{uint16_t(a - 1), 1}), 0);
    EXPECT_EQ(m.rd16(RealAddr{uint16_t(b - 1), 1}), 0x600);
    EXPECT_EQ(m.rd16(RealAddr{uint16_t(c - 1), 1}), 0);
}

}  // namespace
