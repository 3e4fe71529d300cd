// VFAT long names: the entries a name takes, and reading them back,
// also when they are out of order or belong to another short name.
#include <gtest/gtest.h>
#include <cstring>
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

// The pieces of a name as UCS-2 code units, in disk order.
std::vector<LongNameEntry> raw_entries(const std::u16string& units, uint8_t checksum) {
    std::vector<LongNameEntry> out;
    unsigned count = unsigned((units.size() + 12) / 13);
    for (unsigned k = count; k >= 1; --k) {
        LongNameEntry e{};
        e.order = uint8_t(k | (k == count ? fat::LAST_LONG : 0));
        e.attrs = fat::LONG_NAME;
        e.checksum = checksum;
        uint16_t piece[13];
        for (unsigned i = 0; i < 13; ++i) {
            size_t at = (k - 1) * 13 + i;
            piece[i] = at < units.size() ? uint16_t(units[at]) : 0xFFFF;
        }
        std::memcpy(e.chars1, piece, sizeof e.chars1);
        std::memcpy(e.chars2, piece + 5, sizeof e.chars2);
        std::memcpy(e.chars3, piece + 11, sizeof e.chars3);
        out.push_back(e);
    }
    return out;
}

TEST(LongNames, NamesAReaderMustNotTake) {
    for (char c : std::string("\\/:*?\"<>|\x01\x1f")) {
        std::u16string name = u"a";
        name += char16_t(uint8_t(c));
        name += u"b.txt";
        EXPECT_EQ(read_back(raw_entries(name + u'\0', 3), 3), "") << int(c);
    }
    EXPECT_EQ(read_back(raw_entries(u".", 3), 3), "");
    EXPECT_EQ(read_back(raw_entries(u"..", 3), 3), "");
    EXPECT_EQ(read_back(raw_entries(std::u16string(256, u'n') + u'\0', 3), 3), "");     // too long
    EXPECT_EQ(read_back(raw_entries(std::u16string(255, u'n') + u'\0', 3), 3), std::string(255, 'n'));
    EXPECT_EQ(read_back(raw_entries(std::u16string(12, u'n'), 3), 3), "");               // no 0000h after it
    std::u16string cut = std::u16string(u"a") + u'\0' + std::u16string(11, u'\xFFFF') + std::u16string(13, u'b');
    EXPECT_EQ(read_back(raw_entries(cut, 3), 3), "");                                   // ends in the first piece of two
    EXPECT_EQ(read_back(raw_entries(std::u16string(u"ab") + u'\0' + u"c", 3), 3), "");  // goes on after its end
    EXPECT_EQ(read_back(raw_entries(std::u16string(u"a") + u'\xFFFF' + u"b", 3), 3), "");
    EXPECT_EQ(read_back(raw_entries(std::u16string(13, u'x'), 3), 3), std::string(13, 'x'));   // fills its entry
    EXPECT_EQ(read_back(raw_entries(std::u16string(u"a.b") + u'\0', 3), 3), "a.b");
}

}  // namespace
