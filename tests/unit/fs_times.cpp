// DOS stamps and 64-bit file times of host files.
#include <gtest/gtest.h>
#include "fs/folder/attributes.h"

TEST(Stamps, RoundTripInLocalTime) {
    DosStamp s{uint16_t(14 << 11 | 7 << 5 | 15), uint16_t(19 << 9 | 3 << 5 | 5)};   // 1999-03-05 14:07:30
    EXPECT_TRUE(valid_stamp(s));
    EXPECT_EQ(dos_stamp(unix_time(s)), s);
}

TEST(Stamps, OutsideTheDosRange) {
    EXPECT_EQ(dos_stamp(0), DosStamp{});   // 1970: the first DOS day
    DosStamp last = dos_stamp(time_t(6000000000LL));   // 2160
    EXPECT_EQ(last.date >> 9, 127);
}

TEST(Stamps, Invalid) {
    EXPECT_FALSE(valid_stamp(DosStamp{0, 0}));                        // month 0
    EXPECT_FALSE(valid_stamp(DosStamp{uint16_t(24 << 11), 0x21}));    // hour 24
    EXPECT_FALSE(valid_stamp(DosStamp{0xFFFF, 0xFFFF}));
}

TEST(FileTimes, CountFrom1601) {
    EXPECT_EQ(file_time(0), 116444736000000000ULL);
    EXPECT_EQ(file_time(1, 500), 116444736010000005ULL);
    EXPECT_EQ(unix_from_file_time(file_time(1234567890)), 1234567890);
}
