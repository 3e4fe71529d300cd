// The walk of host paths under a drive's folder: links are followed while
// they stay inside, whatever the host or DOS has moved since.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "fs/folder/host_root.h"

namespace {

class HostRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/keldo-unit-XXXXXX";
        base_ = mkdtemp(tmpl);
        drive_ = base_ + "/drive";
        mkdir(drive_.c_str(), 0777);
        mkdir((base_ + "/outside").c_str(), 0777);
        std::ofstream(base_ + "/outside/secret") << "secret";
        mkdir((drive_ + "/a").c_str(), 0777);
        mkdir((drive_ + "/a/b").c_str(), 0777);
        std::ofstream(drive_ + "/a/b/f") << "f";
        std::string error;
        ASSERT_TRUE(root_.open(drive_, error)) << error;
    }
    void TearDown() override { std::system(("rm -rf '" + base_ + "'").c_str()); }
    void link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (drive_ + "/" + name).c_str()), 0) << name;
    }

    std::string base_, drive_;
    HostRoot root_;
};

TEST_F(HostRootTest, FollowsLinksThatStayInside) {
    link("a/b", "rel");
    link(drive_ + "/a/b", "abs");
    link("b/../b", "a/dots");
    link("..", "a/up");
    link("rel", "chain");
    link("a/b/f", "file");
    struct Case {
        const char* path;
        const char* physical;
    } cases[] = {
        {"", ""},           {"a/b/f", "a/b/f"}, {"rel/f", "a/b/f"}, {"abs/f", "a/b/f"},
        {"a/dots/f", "a/b/f"}, {"a/up/a/b", "a/b"}, {"chain/f", "a/b/f"}, {"file", "a/b/f"},
    };
    for (const Case& c : cases) {
        HostNode n;
        ASSERT_EQ(root_.resolve(c.path, n), 0) << c.path;
        EXPECT_EQ(n.path, c.physical) << c.path;
    }
    HostNode n;
    ASSERT_EQ(root_.resolve("rel", n, false), 0);
    EXPECT_TRUE(S_ISLNK(n.st.st_mode));
    EXPECT_EQ(n.name, "rel");
}

TEST_F(HostRootTest, RefusesWhatLeadsOut) {
    link("../outside", "out");
    link(base_ + "/outside", "absout");
    link("../../outside", "a/up2");
    link("/", "slash");
    link("loop", "loop");
    link("nowhere", "dangling");
    link("a/b/f/x", "through_file");
    link("../drive/a", "outandback");
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"out/secret", EXDEV},     {"absout/secret", EXDEV},      {"a/up2/secret", EXDEV},
        {"slash", EXDEV},          {"loop", ELOOP},               {"dangling", ENOENT},
        {"through_file", ENOTDIR}, {"outandback", EXDEV},         {"../outside", EINVAL},
        {"a/./b", EINVAL},         {"a/b/f/g", ENOTDIR},
    };
    for (const Case& c : cases) {
        HostNode n;
        EXPECT_EQ(root_.resolve(c.path, n), c.error) << c.path;
    }
}

// A link keeps its text when things move: what it means is decided at each use.
TEST_F(HostRootTest, LinksMeanWhatTheyMeanNow) {
    link("a/b", "l");
    mkdir((drive_ + "/q").c_str(), 0777);
    mkdir((drive_ + "/q/r").c_str(), 0777);
    mkdir((drive_ + "/z").c_str(), 0777);
    link("../../z", "q/r/m");   // drive/z from q/r, outside from a
    HostNode n;
    ASSERT_EQ(root_.resolve("l/f", n), 0);
    ASSERT_EQ(root_.resolve("q/r/m", n), 0);
    EXPECT_EQ(n.path, "z");
    // The folder l leads to goes; the link takes its place.
    ASSERT_EQ(rename((drive_ + "/a/b").c_str(), (drive_ + "/a/old").c_str()), 0);
    ASSERT_EQ(rename((drive_ + "/q/r/m").c_str(), (drive_ + "/a/b").c_str()), 0);
    EXPECT_EQ(root_.resolve("l/f", n), EXDEV);
    EXPECT_EQ(root_.resolve("l", n), EXDEV);
    EXPECT_EQ(root_.resolve("a/b", n), EXDEV);
    ASSERT_EQ(root_.resolve("a/b", n, false), 0);   // the link itself may still be removed
    ASSERT_EQ(root_.resolve("a/old/f", n), 0);
    // An entry found before is reached again by its folder.
    HostNode dir, f;
    ASSERT_EQ(root_.resolve("a", dir), 0);
    EXPECT_EQ(root_.resolve_in(dir, "b", f), EXDEV);
    EXPECT_EQ(root_.resolve_in(dir, "old", f), 0);
    EXPECT_EQ(root_.resolve_in(dir, "..", f), EINVAL);
}

TEST_F(HostRootTest, HoldsFewDescriptors) {
    // However deep the path, a walk holds a handful of descriptors.
    std::string path;
    for (int i = 0; i < 100; ++i) {
        path += (i ? "/" : "") + std::string("d");
        ASSERT_EQ(mkdir((drive_ + "/" + path).c_str(), 0777), 0);
    }
    link(path + "/../../..", "back");
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 24;
    setrlimit(RLIMIT_NOFILE, &low);
    HostNode n;
    int e = root_.resolve("back", n);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(e, 0);
    EXPECT_EQ(n.path.size(), 97u * 2 - 1);
}

}  // namespace
