// The shell's text formatter and date field order, compiled for the host.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstring>
#include <string>
#include "output/output.h"
#include "datetime/datetime.h"

namespace {

struct FormatCase {
    const char* format;
    uint32_t value;   // passed as 16 bits unless the format says l
    const char* expected;
};

std::string format_one(const char* fmt, const void* arg) {
    char buf[128];
    std::memset(buf, '#', sizeof buf);
    format_text(buf, fmt, arg);
    return buf;
}

TEST(ShellFormat, Numbers) {
    const FormatCase cases[] = {
        {"%5d", 42, "   42"},
        {"%5d", 65535, "65535"},
        {"%2zd", 5, "05"},
        {"%z2d", 5, "05"},            // flags and digits in any order
        {"%9,ld", 0, "        0"},
        {"%13,ld", 1234567, "    1,234,567"},
        {"%13,ld", 4294967295u, "4,294,967,295"},
        {"%13,LD", 4294967295u, "4,294,967,295"},
        {"%6,ld", 999, "   999"},
        {"%6,ld", 1000, " 1,000"},
        {"%d", 0, "0"},               // no width: as long as the number
        {"%d", 1234, "1234"},
        {"%,ld", 1234567, "1,234,567"},
        {"%5zd", 0, "00000"},
        {"[%3d]", 7, "[  7]"},
        {"%1d", 5, "5"},
    };
    for (const auto& c : cases) {
        uint16_t v16 = uint16_t(c.value);
        uint32_t v32 = c.value;
        bool is_long = std::strchr(c.format, 'l') || std::strchr(c.format, 'L');
        EXPECT_EQ(format_one(c.format, is_long ? static_cast<const void*>(&v32) : &v16), c.expected)
            << c.format << " " << c.value;
    }
}

// A number longer than its field keeps the field's end: grouping goes
// first, then the digits run over the text before the field, but never in
// front of the buffer, where the leading digits are lost.
TEST(ShellFormat, SurplusDigits) {
    const FormatCase cases[] = {
        {"ab %9,ld|", 12345678, "ab  12345678|"},
        {"abc %9,ld|", 1234567890, "abc1234567890|"},
        {"%9,ld|", 1234567890, "234567890|"},
        {"x%2d|", 123, "123|"},
        {"%2d|", 123, "23|"},
    };
    for (const auto& c : cases) {
        uint16_t v16 = uint16_t(c.value);
        uint32_t v32 = c.value;
        bool is_long = std::strchr(c.format, 'l') != nullptr;
        EXPECT_EQ(format_one(c.format, is_long ? static_cast<const void*>(&v32) : &v16), c.expected)
            << c.format << " " << c.value;
    }
}

TEST(ShellFormat, TextsAndCharacters) {
    struct Case {
        const char* format;
        const char* arg;
        const char* expected;
    } cases[] = {
        {"%8s|", "ab", "ab      |"},
        {"%3s|", "abcd", "abc|"},
        {"%s|", "hello", "hello|"},
        {"%S|", "hello", "hello|"},
        {"%8s|", "", "        |"},
        {"%c|", "x", "x|"},
        {"%C|", "x", "x|"},
        {"%3c|", "x", "x  |"},
        {" Volume in drive %c is %s\r\n", "C", " Volume in drive C is C\r\n"},
    };
    for (const auto& c : cases) {
        char buf[128];
        format_text(buf, c.format, c.arg, c.arg);
        EXPECT_STREQ(buf, c.expected) << c.format;
    }
}

TEST(ShellFormat, DirectivesWithoutArguments) {
    struct Case {
        const char* format;
        const char* expected;
        uint16_t consumed;
    } cases[] = {
        {"100%%", "100%", 0},
        {"a%%b%%", "a%b%", 0},
        {"ab%", "ab", 0},
        {"ab%5", "ab", 0},
        {"ab%,l", "ab", 0},
        {"a%xb", "ab", 0},           // an unknown conversion vanishes
        {"a%5qb", "ab", 0},
        {"%d%s", "7t", 2},
        {"%x%d", "7", 1},
    };
    uint16_t seven = 7;
    for (const auto& c : cases) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        uint16_t consumed = 99;
        auto call = [&](const char* fmt, ...) {
            va_list ap;
            va_start(ap, fmt);
            vformat_text(buf, fmt, ap, &consumed);
            va_end(ap);
        };
        if (!std::strcmp(c.format, "%d%s")) call(c.format, &seven, "t");
        else call(c.format, &seven);
        EXPECT_STREQ(buf, c.expected) << c.format;
        EXPECT_EQ(consumed, c.consumed) << c.format;
    }
}

TEST(ShellFormat, DirectoryTotals) {
    uint16_t files = 3;
    uint32_t bytes = 12345, free_bytes = 1048576000;
    char buf[160];
    format_text(buf, "    %5d file(s) %13,ld bytes\r\n                  %13,ld bytes free\r\n", &files, &bytes,
                &free_bytes);
    EXPECT_STREQ(buf, "        3 file(s)        12,345 bytes\r\n                  1,048,576,000 bytes free\r\n");
    uint32_t mb = 1000;
    uint16_t hundredths = 5;
    format_text(buf, "%9,ld.%2zd MB free", &mb, &hundredths);
    EXPECT_STREQ(buf, "    1,000.05 MB free");
}

TEST(ShellFormat, Arithmetic) {
    uint32_t v = 4294967295u;
    uint16_t rem = 0;
    EXPECT_TRUE(divide32(v, 10, rem));
    EXPECT_EQ(v, 429496729u);
    EXPECT_EQ(rem, 5);
    v = 1000;
    rem = 77;
    EXPECT_FALSE(divide32(v, 0, rem));   // refused, nothing changed
    EXPECT_EQ(v, 1000u);
    EXPECT_EQ(rem, 77);
    EXPECT_EQ(multiply32(0x10000, 0x10), 0x100000u);
    EXPECT_EQ(multiply32(0x80000000u, 2), 0u);   // the low 32 bits
    EXPECT_EQ(multiply32(65535, 65535), 4294836225u);
}

TEST(ShellDateFields, OrderByLayout) {
    struct Case {
        const char* layout;
        const char* order;
    } cases[] = {
        {"mm/dd/yyyy hh:mm:ss.00", "mdy"},
        {"dd.mm.yyyy HH:mm:ss,00", "dmy"},
        {"yyyy-mm-dd HH:mm:ss,00", "ymd"},
        {"dd-mm-yyyy HH:mm:ss,00", "dmy"},
        {"mm/dd hh:mm", "mdd"},      // the time part ends the date part
        {"", "ddd"},
    };
    for (const auto& c : cases) {
        uint16_t day, month, year;
        uint16_t* order[3] = {};
        date_field_order_of(c.layout, &day, &month, &year, order);
        std::string got;
        for (auto* o : order) got += o == &day ? 'd' : o == &month ? 'm' : o == &year ? 'y' : '?';
        EXPECT_EQ(got, c.order) << c.layout;
    }
}

}  // namespace
