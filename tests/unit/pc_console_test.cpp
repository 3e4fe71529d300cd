// The key delivery rule of keldo-pc's console, on a key file: a key is
// taken only when a program waits or polls with none pending, so a flush
// drops only keys already taken; CR, LF and CR LF are one Enter; Ctrl-C
// checks look at the pending key only; and the end of the keys ends the run.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "bios/console.h"
#include "machine/machine.h"

namespace {

struct Keys : ::testing::Test {
    Machine m;
    Screen screen{m, 25};
    Console con{m, screen};
    std::string path;

    void type(const std::string& bytes) {
        char name[] = "/tmp/keldo-keys-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        path = name;
        ASSERT_TRUE(con.open_keys(path));
    }
    void TearDown() override {
        if (!path.empty()) std::remove(path.c_str());
    }
    uint8_t next() { return uint8_t(con.wait_key()); }
};

TEST_F(Keys, FlushDropsOnlyKeysAlreadyTaken) {
    type("abc");
    EXPECT_EQ(next(), 'a');
    con.flush_keys();           // b has not been taken: nothing to drop
    EXPECT_EQ(next(), 'b');
    EXPECT_TRUE(con.key_pending());   // the poll takes c
    EXPECT_TRUE(con.key_pending());   // and does not take another
    con.flush_keys();
    EXPECT_FALSE(con.key_pending());
    EXPECT_FALSE(m.stopped());
}

TEST_F(Keys, LineEndsAreOneEnterEach) {
    type("a\r\nb\nc\r\rd");
    std::string got;
    for (int i = 0; i < 8; ++i) got += char(next());
    EXPECT_EQ(got, "a\rb\rc\r\rd");
}

TEST_F(Keys, KeysCarryTheirScanCodes) {
    EXPECT_EQ(key_for_ascii('a'), 0x1E61);
    EXPECT_EQ(key_for_ascii('A'), 0x1E41);
    EXPECT_EQ(key_for_ascii('\r'), 0x1C0D);
    EXPECT_EQ(key_for_ascii(3), 0x2E03);    // Ctrl-C: the C key
    EXPECT_EQ(key_for_ascii(8), 0x0E08);
    EXPECT_EQ(key_for_ascii(' '), 0x3920);
}

TEST_F(Keys, CtrlCChecksNeverTakeAKey) {
    type("\x03x\x03");
    EXPECT_FALSE(con.take_pending_ctrl_c());   // nothing pending: the file is not read
    EXPECT_TRUE(con.key_pending());
    EXPECT_TRUE(con.take_pending_ctrl_c());
    EXPECT_EQ(next(), 'x');
    EXPECT_TRUE(con.key_pending());
    EXPECT_TRUE(con.take_pending_ctrl_c());
}

TEST_F(Keys, OnlyTheNextKeyCountsForCtrlC) {
    type("y\x03");
    ASSERT_TRUE(con.key_pending());
    EXPECT_FALSE(con.take_pending_ctrl_c());   // y comes first
    EXPECT_EQ(next(), 'y');
}

TEST_F(Keys, WaitingAfterTheLastKeyEndsTheRun) {
    type("a");
    EXPECT_EQ(next(), 'a');
    testing::internal::CaptureStderr();
    next();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "keldo-pc: out of keys\n");
    EXPECT_TRUE(m.stopped());
    EXPECT_EQ(m.exit_status(), 3);
    EXPECT_TRUE(con.out_of_keys());
}

TEST_F(Keys, PollingAfterTheLastKeyEndsTheRunInTheEnd) {
    type("");
    testing::internal::CaptureStderr();
    for (unsigned i = 1; i < Console::POLLS_AT_END; ++i) ASSERT_FALSE(con.key_pending());
    EXPECT_FALSE(m.stopped());
    EXPECT_FALSE(con.key_pending());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "keldo-pc: out of keys\n");
    EXPECT_EQ(m.exit_status(), 3);
}

}  // namespace
