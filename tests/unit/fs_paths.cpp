// DOS paths on a folder drive: taking them apart, and where they lead.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "dos/dos.h"
#include "dos/drives.h"
#include "machine/clock.h"

namespace {

class FolderDrive : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/keldo-unit-XXXXXX";
        root_ = mkdtemp(tmpl);
        mkdir((root_ + "/Work").c_str(), 0777);
        mkdir((root_ + "/Work/Long Folder").c_str(), 0777);
        std::ofstream(root_ + "/Work/Letter.txt") << "x";
        std::string error;
        ASSERT_TRUE(drives_.add_folder('C', root_, error)) << error;
        drives_.current = 2;
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

    std::string root_;
    Clock clock_;
    Drives drives_{clock_};
};

TEST_F(FolderDrive, ParsesAgainstTheCurrentDirectory) {
    drives_.drive(2).cwd = "Work\\Long Folder";
    struct Case {
        const char* path;
        uint16_t error;
        const char* full;
    } cases[] = {
        {"x.txt", 0, "C:\\Work\\Long Folder\\x.txt"},
        {"..\\x", 0, "C:\\Work\\x"},
        {"...\\x", 0, "C:\\x"},
        {".", 0, "C:\\Work\\Long Folder"},
        {"C:", 0, "C:\\Work\\Long Folder"},
        {"C:\\", 0, "C:\\"},
        {"\\a/b\\", 0, "C:\\a\\b"},
        {"C:\\..", err::PATH_NOT_FOUND, nullptr},
        {"....\\x", err::PATH_NOT_FOUND, nullptr},
        {"\\\\server\\share", err::PATH_NOT_FOUND, nullptr},
        {"a\\\\b", err::PATH_NOT_FOUND, nullptr},
        {"C:b:c", err::PATH_NOT_FOUND, nullptr},
        {"D:\\x", err::INVALID_DRIVE, nullptr},
        {"?:\\x", err::PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        Drives::Path p;
        EXPECT_EQ(drives_.parse(c.path, p, err::INVALID_DRIVE), c.error) << c.path;
        if (!c.error) EXPECT_EQ(Drives::full_path(p.drive, p.parts), c.full) << c.path;
    }
}

TEST_F(FolderDrive, LocatesByLongOrShortNames) {
    Drives::Target t;
    ASSERT_EQ(drives_.locate("c:\\work\\LONGFO~1\\..\\letter.TXT", t, false, err::INVALID_DRIVE), 0);
    EXPECT_TRUE(t.found);
    EXPECT_EQ(t.entry.long_name, "Letter.txt");
    EXPECT_EQ(t.entry.short_name, "LETTER.TXT");
    EXPECT_EQ(t.dir_names, std::vector<std::string>{"Work"});

    ASSERT_EQ(drives_.locate("C:\\WORK\\NEW FILE.TXT", t, false, err::INVALID_DRIVE), 0);
    EXPECT_FALSE(t.found);
    EXPECT_EQ(t.dir.long_name, "Work");
    EXPECT_EQ(t.dir_names, std::vector<std::string>{"Work"});
    EXPECT_EQ(t.name, "NEW FILE.TXT");

    EXPECT_EQ(drives_.locate("C:\\Nothing\\x", t, false, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
    EXPECT_EQ(drives_.locate("C:\\Work\\Letter.txt\\x", t, false, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
    // The old services know 8.3 names only.
    EXPECT_EQ(drives_.locate("C:\\Work\\Long Folder\\x", t, true, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
    ASSERT_EQ(drives_.locate("C:\\WORK\\LONGFO~1", t, true, err::INVALID_DRIVE), 0);
    EXPECT_TRUE(t.found && t.entry.is_dir());
}

TEST_F(FolderDrive, DevicesInEveryFolder) {
    Drives::Target t;
    ASSERT_EQ(drives_.locate("C:\\Work\\nul.txt", t, false, err::INVALID_DRIVE), 0);
    EXPECT_EQ(t.device, "NUL");
    EXPECT_EQ(drives_.locate("C:\\None\\NUL", t, false, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
}

// A DOS call walks its paths afresh: what the host moved since the last
// call counts, and within a call so does what keldo-pc changed itself.
TEST_F(FolderDrive, EachCallWalksItsPathsAfresh) {
    ASSERT_EQ(symlink("Work", (root_ + "/l").c_str()), 0);
    Drives::Target t;
    {
        Walks::Call call(drives_.walks());
        ASSERT_EQ(drives_.locate("C:\\l\\Letter.txt", t, false, err::INVALID_DRIVE), 0);
        ASSERT_TRUE(t.found);
        EXPECT_EQ(t.entry.size, 1u);
        std::shared_ptr<OpenFile> f;
        ASSERT_EQ(drives_.fs(2).open(t.entry, OpenRequest{}, true, 2, f), 0);
        ASSERT_EQ(drives_.locate("C:\\l\\Letter.txt", t, false, err::INVALID_DRIVE), 0);
        EXPECT_TRUE(t.found);
        EXPECT_EQ(t.entry.size, 0u);
    }
    // Between two calls the host moves the folder away and puts a link that
    // leads out in its place.
    ASSERT_EQ(rename((root_ + "/Work").c_str(), (root_ + "/Old").c_str()), 0);
    ASSERT_EQ(symlink("/", (root_ + "/Work").c_str()), 0);
    Walks::Call call(drives_.walks());
    EXPECT_EQ(drives_.locate("C:\\l\\Letter.txt", t, false, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
    EXPECT_EQ(drives_.locate("C:\\Work\\Letter.txt", t, false, err::INVALID_DRIVE), err::PATH_NOT_FOUND);
    ASSERT_EQ(drives_.locate("C:\\Old\\Letter.txt", t, false, err::INVALID_DRIVE), 0);
    EXPECT_TRUE(t.found);
}

}  // namespace
