// The DOS clock: calendar arithmetic, a clock that follows an instruction
// counter, refused settings, and the BIOS tick count.
#include <gtest/gtest.h>
#include "machine/clock.h"

namespace {

struct CivilCase {
    int y, m, d;
    int64_t days;   // since 1970-01-01
};

TEST(Clock, CivilDaysBothWays) {
    const CivilCase cases[] = {{1970, 1, 1, 0}, {1980, 1, 1, 3652}, {2000, 2, 29, 11016},
                               {2024, 3, 1, 19783}, {2099, 12, 31, 47481}};
    for (const CivilCase& c : cases) {
        EXPECT_EQ(Clock::days_from_civil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        Clock::civil_from_days(c.days, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

struct DateCase {
    int y, m, d;
    bool valid;
};

TEST(Clock, ValidDatesAreThoseDosAccepts) {
    const DateCase cases[] = {{1980, 1, 1, true},    {2099, 12, 31, true}, {1979, 12, 31, false},
                              {2100, 1, 1, false},   {2024, 2, 29, true},  {2023, 2, 29, false},
                              {2000, 2, 29, true},   {2024, 4, 31, false}, {2024, 0, 1, false},
                              {2024, 13, 1, false},  {2024, 1, 0, false}};
    for (const DateCase& c : cases)
        EXPECT_EQ(Clock::valid_date(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

struct CountedClock : ::testing::Test {
    uint64_t counter = 0;
    Clock clock;
    void SetUp() override { clock.start_at(DateTime{2024, 2, 28, 23, 59, 59, 0, 0}, &counter); }
};

TEST_F(CountedClock, AdvancesWithInstructions) {
    DateTime t = clock.now();
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.hundredth, 0);
    EXPECT_EQ(t.weekday, 3);   // a Wednesday
    counter += Clock::INSTRUCTIONS_PER_SECOND / 2;
    EXPECT_EQ(clock.now().hundredth, 50);
    counter += Clock::INSTRUCTIONS_PER_SECOND / 2;
    t = clock.now();
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.weekday, 4);
    EXPECT_TRUE(clock.take_midnight_rollover());
    EXPECT_FALSE(clock.take_midnight_rollover());
}

TEST_F(CountedClock, SettingKeepsTheOtherHalf) {
    ASSERT_TRUE(clock.set_time(8, 30, 0, 0));
    DateTime t = clock.now();
    EXPECT_EQ(t.day, 28);
    EXPECT_EQ(t.hour, 8);
    ASSERT_TRUE(clock.set_date(2001, 12, 25));
    t = clock.now();
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.weekday, 2);
    EXPECT_FALSE(clock.set_time(24, 0, 0, 0));
    EXPECT_FALSE(clock.set_time(0, 0, 0, 100));
    EXPECT_FALSE(clock.set_date(2001, 2, 29));
    EXPECT_EQ(clock.now().year, 2001);   // a refused setting changes nothing
}

TEST_F(CountedClock, TicksSinceMidnight) {
    ASSERT_TRUE(clock.set_time(0, 0, 0, 0));
    EXPECT_EQ(clock.ticks_since_midnight(), 0u);
    ASSERT_TRUE(clock.set_time(1, 0, 0, 0));
    EXPECT_EQ(clock.ticks_since_midnight(), 65543u);   // 3600 s at 1193180/65536 ticks a second
    ASSERT_TRUE(clock.set_time(23, 59, 59, 99));
    EXPECT_EQ(clock.ticks_since_midnight(), 0x1800AFu);
}

}  // namespace
