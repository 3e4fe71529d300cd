// VFAT long names: the entries a name takes, and reading them back,
// also when they are out of order or belong to another short name.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fs/fat/long_names.h"

namespace {

using fat::LongNameEntry;

std::string read_back(const std::vector<LongNameEntry>& entries, uint8_t checksum) {
    fat::LongNameReader r;
    for (const LongNameEntry& e : entries) r.take(e);
    return r.finish(checksum);
}

TEST(LongNames, EntriesAroundTheThirteenCharacterEdge) {
    struct Case {
        size_t length;
        size_t entries;
    } cases[] = {{1, 1}, {12, 1}, {13, 1}, {14, 2}, {26, 2}, {27, 3}, {255, 20}};
    for (const Case& c : cases) {
        std::string name(c.length, 'n');
        name[0] = 'A';
        std::vector<LongNameEntry> e = fat::long_entries(name, 0x5A);
        ASSERT_EQ(e.size(), c.entries) << c.length;
        EXPECT_EQ(e.front().order, 0x40 | c.entries) << c.length;   // the last piece comes first
        EXPECT_EQ(e.back().order & 0x1F, 1) << c.length;
        EXPECT_EQ(read_back(e, 0x5A), name) << c.length;
    }
    EXPECT_TRUE(fat::long_entries(std::string(256, 'x'), 0).empty());
}

TEST(LongNames, PiecesThatDoNotFitAreNoName) {
    std::vector<LongNameEntry> e = fat::long_entries("A name of thirty characters..", 7);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(read_back(e, 8), "");                                  // another short name's checksum
    EXPECT_EQ(read_back({e[0], e[2], e[1]}, 7), "");                 // out of order
    EXPECT_EQ(read_back({e[1], e[2]}, 7), "");                       // the first piece missing
    EXPECT_EQ(read_back({e[0], e[1], e[2]}, 7), "A name of thirty characters..");
}

TEST(LongNames, CodePageCharactersRoundTrip) {
    std::string name = "caf\x82 na\xa8ve.txt";   // é and ¿ in code page 437
    EXPECT_EQ(read_back(fat::long_entries(name, 1), 1), name);
    EXPECT_EQ(fat::long_entries(name, 1)[1].chars1[3], 0x00E9);   // é as UCS-2
}

}  // namespace
