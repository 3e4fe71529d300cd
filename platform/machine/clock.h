// The DOS clock: starts at a given moment (or the host's local time) and,
// when started from a fixed moment, advances with emulated instructions.
#pragma once
#include <cstdint>

struct DateTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0, hundredth = 0;
    int weekday = 0;   // 0 = Sunday
};

class Clock {
public:
    // Emulated instructions per emulated second when the clock is fixed.
    static constexpr uint64_t INSTRUCTIONS_PER_SECOND = 10'000'000;

    void start_at(const DateTime& t, const uint64_t* instruction_counter);
    void start_at_host_time();
    DateTime now() const;
    bool set_date(int year, int month, int day);          // false: impossible date
    bool set_time(int hour, int minute, int second, int hundredth);
    uint32_t ticks_since_midnight() const;                 // 18.2 per second
    bool take_midnight_rollover();

    static int64_t days_from_civil(int y, int m, int d);
    static void civil_from_days(int64_t z, int& y, int& m, int& d);
    static bool valid_date(int y, int m, int d);

private:
    int64_t now_centis() const;   // hundredths of a second since 1980-01-01
    int64_t base_centis_ = 0;
    uint64_t base_instructions_ = 0;
    const uint64_t* counter_ = nullptr;   // null: follow the host's clock
    int64_t host_offset_centis_ = 0;
    mutable int64_t last_day_ = -1;
    mutable bool rollover_ = false;
};
