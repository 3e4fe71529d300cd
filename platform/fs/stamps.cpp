// DOS time stamps.
#include "fs/stamps.h"
#include "machine/clock.h"

DosStamp dos_stamp(time_t t) {
    std::tm lt;
    if (!localtime_r(&t, &lt)) return DosStamp{};
    int year = lt.tm_year + 1900;
    if (year < 1980) return DosStamp{};
    if (year > 2107) return DosStamp{uint16_t(23 << 11 | 59 << 5 | 29), uint16_t(127 << 9 | 12 << 5 | 31)};
    DosStamp s;
    s.time = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
    s.date = uint16_t((year - 1980) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
    return s;
}

bool valid_stamp(DosStamp s) {
    int month = s.date >> 5 & 15, day = s.date & 31;
    int hour = s.time >> 11, minute = s.time >> 5 & 63, second = (s.time & 31) * 2;
    return month >= 1 && month <= 12 && day >= 1 && hour < 24 && minute < 60 && second < 60;
}

time_t unix_time(DosStamp s) {
    std::tm lt{};
    lt.tm_year = (s.date >> 9) + 80;
    lt.tm_mon = (s.date >> 5 & 15) - 1;
    lt.tm_mday = s.date & 31;
    lt.tm_hour = s.time >> 11;
    lt.tm_min = s.time >> 5 & 63;
    lt.tm_sec = (s.time & 31) * 2;
    lt.tm_isdst = -1;
    return mktime(&lt);
}

uint64_t file_time(time_t t, long ns) {
    int64_t secs = int64_t(t) + 11644473600LL;
    if (secs < 0) return 0;
    return uint64_t(secs) * 10000000ULL + uint64_t(ns / 100);
}

time_t unix_from_file_time(uint64_t ft) { return time_t(int64_t(ft / 10000000ULL) - 11644473600LL); }

DosStamp dos_now(const Clock& clock) {
    DateTime t = clock.now();
    DosStamp s;
    s.time = uint16_t(t.hour << 11 | t.minute << 5 | t.second / 2);
    s.date = uint16_t((t.year - 1980) << 9 | t.month << 5 | t.day);
    return s;
}
