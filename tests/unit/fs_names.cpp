// DOS name rules of the folder drives: short names, 8.3 forms, devices and
// wildcard matching.
#include <gtest/gtest.h>
#include "fs/dos_names.h"

using namespace dosname;

TEST(ShortNames, MadeAsDosMakesThem) {
    struct Case {
        const char* name;
        const char* short_name;
    } cases[] = {
        {"README", "README"},
        {"readme.txt", "README.TXT"},
        {"Long File Name.txt", "LONGFI~1.TXT"},
        {"toolongname.txt", "TOOLON~1.TXT"},
        {"page.html", "PAGE~1.HTM"},
        {"a.b.c", "AB~1.C"},
        {".profile", "PROFIL~1"},
        {"x+y;z=w[1].txt", "X_Y_Z_~1.TXT"},
        {"name.", "NAME~1"},
        {"   .txt", "_~1.TXT"},
        {"\xc3\xa9t\xc3\xa9.txt", "__T__~1.TXT"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = make_short_names({c.name}, {});
        EXPECT_EQ(got[0], c.short_name) << c.name;
    }
}

TEST(ShortNames, UniqueInTheFolderAndOwnNamesFirst) {
    // A later 8.3 name keeps itself; the clash of letter case is numbered.
    std::vector<std::string> got =
        make_short_names({"Long File A", "LONGFI~1", "a.txt", "A.TXT", "Long File B"}, {});
    EXPECT_EQ(got, (std::vector<std::string>{"LONGFI~2", "LONGFI~1", "A.TXT", "A~1.TXT", "LONGFI~3"}));
}

TEST(ShortNames, EarlierChoicesStay) {
    std::map<std::string, std::string> previous = {{"Long File B", "LONGFI~1"}, {"Long File C", "LONGFI~2"}};
    std::vector<std::string> got = make_short_names({"Long File A", "Long File B", "Long File C"}, previous);
    EXPECT_EQ(got, (std::vector<std::string>{"LONGFI~3", "LONGFI~1", "LONGFI~2"}));
}

TEST(ShortNames, TailsPastNine) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("Long name " + std::to_string(i));
    std::vector<std::string> got = make_short_names(names, {});
    EXPECT_EQ(got[8], "LONGNA~9");
    EXPECT_EQ(got[9], "LONGN~10");
    EXPECT_EQ(got[11], "LONGN~12");
}

TEST(Names, FitsShort) {
    for (const char* yes : {"A", "ABCDEFGH.TXT", "a.b", "X~1.TXT", "$$$.BAK"}) EXPECT_TRUE(fits_short(yes)) << yes;
    for (const char* no : {"", ".", "..", "ABCDEFGHI", "A.TEXT", "A.B.C", ".A", "A.", "A B", "A+B"})
        EXPECT_FALSE(fits_short(no)) << no;
}

TEST(Names, OldServicesShortForm) {
    struct Case {
        const char* in;
        bool wild;
        const char* out;   // null: no valid 8.3 form
    } cases[] = {
        {"hello.txt", false, "HELLO.TXT"},
        {"verylongname.text", false, "VERYLONG.TEX"},
        {"a.b.c", false, "A.B"},
        {"*.*", true, "*.*"},
        {"*.*", false, nullptr},
        {"my file.txt", false, nullptr},
        {".txt", false, nullptr},
        {"..", false, ".."},
    };
    for (const Case& c : cases) {
        std::string out;
        bool ok = to_short_form(c.in, c.wild, out);
        EXPECT_EQ(ok, c.out != nullptr) << c.in;
        if (ok && c.out) EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(Names, Devices) {
    EXPECT_EQ(device_of("NUL"), "NUL");
    EXPECT_EQ(device_of("nul.txt"), "NUL");
    EXPECT_EQ(device_of("Con"), "CON");
    EXPECT_EQ(device_of("lpt1.x.y"), "LPT1");
    EXPECT_EQ(device_of("clock$"), "CLOCK$");
    EXPECT_EQ(device_of("NULL"), "");
    EXPECT_EQ(device_of("COM5"), "");
    EXPECT_EQ(device_of("x.nul"), "");
}

TEST(Names, LongNames) {
    EXPECT_TRUE(valid_long_name("Long File Name.txt"));
    EXPECT_TRUE(valid_long_name(".profile"));
    for (const char* bad : {"", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "a\tb"})
        EXPECT_FALSE(valid_long_name(bad)) << bad;
    EXPECT_FALSE(valid_long_name(std::string(256, 'x')));
    EXPECT_EQ(trim_long_name("name. . "), "name");
}

TEST(Matching, LongFileNameFind) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},       {"*.*", "a.b.c", true},        {"*.*", "..", true},
        {"*", "a.b", true},            {"*.txt", "Notes.TXT", true},  {"*.txt", "notes.txt.bak", false},
        {"*.", "README", true},        {"*.", "a.b", false},          {"x.*", "x", true},
        {"a?c", "abc", true},          {"a?c", "ac", false},          {"*b*", "abc", true},
        {"Long*", "long file", true},  {"*e", "readme", true},        {"*.t?t", "a.txt", true},
        {"????????.???", "Long File Name.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(match_long(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Matching, ShortNamesAlsoByFields) {
    EXPECT_TRUE(match_short("????????.???", "LONGFI~1.TXT"));
    EXPECT_TRUE(match_short("????????.???", "README"));
    EXPECT_TRUE(match_short("FILE????.TXT", "FILE.TXT"));
    EXPECT_FALSE(match_short("A*B.TXT", "AXC.TXT"));   // only the classic template ignores what follows "*"
    EXPECT_TRUE(match_template("A*B.TXT", "AXC.TXT"));
    EXPECT_FALSE(match_template("*", "A.TXT"));         // the template of "*" has a blank extension
    EXPECT_TRUE(match_template("*.*", "."));
    EXPECT_EQ(pattern_template("*.C"), "????????C  ");
}
