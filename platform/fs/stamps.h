// DOS time stamps: the packed date and time words of directory entries
// (local time), the 64-bit file times of the long-name services (UTC), and
// the DOS clock's present moment.
#pragma once
#include <cstdint>
#include <ctime>

class Clock;

// Packed DOS date and time (local time).
struct DosStamp {
    uint16_t time = 0, date = 0x21;   // 1980-01-01 00:00:00
    bool operator==(const DosStamp& o) const { return time == o.time && date == o.date; }
};
DosStamp dos_stamp(time_t t);
time_t unix_time(DosStamp s);
bool valid_stamp(DosStamp s);
// 100-nanosecond intervals since 1601-01-01 (UTC), the 64-bit file time.
uint64_t file_time(time_t t, long nanoseconds = 0);
time_t unix_from_file_time(uint64_t ft);
// The DOS clock's present moment as a stamp.
DosStamp dos_now(const Clock& clock);
