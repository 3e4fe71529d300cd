// The DOS clock.
#include "machine/clock.h"
#include <ctime>
#include <sys/time.h>

int64_t Clock::days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;   // days since 1970-01-01
}

void Clock::civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

bool Clock::valid_date(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
    int limit = days[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    return d <= limit;
}

static int64_t to_centis(const DateTime& t) {
    int64_t days = Clock::days_from_civil(t.year, t.month, t.day) - Clock::days_from_civil(1980, 1, 1);
    return ((days * 24 + t.hour) * 60 + t.minute) * 6000 + t.second * 100 + t.hundredth;
}

static DateTime host_local_now() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::tm lt;
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    DateTime t;
    t.year = lt.tm_year + 1900;
    t.month = lt.tm_mon + 1;
    t.day = lt.tm_mday;
    t.hour = lt.tm_hour;
    t.minute = lt.tm_min;
    t.second = lt.tm_sec;
    t.hundredth = int(tv.tv_usec / 10000);
    return t;
}

void Clock::start_at(const DateTime& t, const uint64_t* counter) {
    counter_ = counter;
    base_instructions_ = counter ? *counter : 0;
    base_centis_ = to_centis(t);
}

void Clock::start_at_host_time() {
    counter_ = nullptr;
    host_offset_centis_ = 0;
}

int64_t Clock::now_centis() const {
    int64_t c;
    if (counter_)
        c = base_centis_ + int64_t((*counter_ - base_instructions_) / (INSTRUCTIONS_PER_SECOND / 100));
    else
        c = to_centis(host_local_now()) + host_offset_centis_;
    int64_t day = c / 8640000;
    if (last_day_ >= 0 && day != last_day_) rollover_ = true;
    last_day_ = day;
    return c;
}

DateTime Clock::now() const {
    int64_t c = now_centis();
    int64_t days = c / 8640000, rest = c % 8640000;
    DateTime t;
    civil_from_days(days + days_from_civil(1980, 1, 1), t.year, t.month, t.day);
    t.hour = int(rest / 360000);
    t.minute = int(rest / 6000 % 60);
    t.second = int(rest / 100 % 60);
    t.hundredth = int(rest % 100);
    t.weekday = int((days + 2) % 7);   // 1980-01-01 was a Tuesday
    return t;
}


bool Clock::set_date(int y, int m, int d) {
    if (!valid_date(y, m, d)) return false;
    DateTime t = now();
    t.year = y; t.month = m; t.day = d;
    int64_t target = to_centis(t), current = now_centis();
    if (counter_) base_centis_ += target - current; else host_offset_centis_ += target - current;
    last_day_ = -1;
    return true;
}

bool Clock::set_time(int h, int mi, int s, int hs) {
    if (h > 23 || mi > 59 || s > 59 || hs > 99 || h < 0 || mi < 0 || s < 0 || hs < 0) return false;
    DateTime t = now();
    t.hour = h; t.minute = mi; t.second = s; t.hundredth = hs;
    int64_t target = to_centis(t), current = now_centis();
    if (counter_) base_centis_ += target - current; else host_offset_centis_ += target - current;
    last_day_ = -1;
    return true;
}

uint32_t Clock::ticks_since_midnight() const {
    int64_t rest = now_centis() % 8640000;
    return uint32_t(rest * 1193180 / 65536 / 100);
}

bool Clock::take_midnight_rollover() {
    now_centis();
    bool r = rollover_;
    rollover_ = false;
    return r;
}
