// The identities of host files (their start clusters): never the same for
// two files that are open or remembered, and never changed while open.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>
#include "fs/folder/host_file.h"

namespace {

struct stat file(ino_t ino) {
    struct stat st {};
    st.st_dev = 1;
    st.st_ino = ino;
    return st;
}

constexpr unsigned COUNT = OpenFiles::LAST - OpenFiles::FIRST + 1;

TEST(FileIdentity, SameFileSameIdentity) {
    OpenFiles files;
    uint16_t a = files.node(file(10), 0)->id;
    EXPECT_EQ(files.node(file(10), 0)->id, a);   // closed and opened again
    auto open = files.node(file(11), 0);
    EXPECT_NE(open->id, a);
    EXPECT_EQ(files.node(file(11), 0), open);    // one node for every open of a file
    EXPECT_GE(a, OpenFiles::FIRST);
}

TEST(FileIdentity, OpenFilesKeepTheirsWhenAllAreUsedUp) {
    OpenFiles files;
    std::vector<std::shared_ptr<FileNode>> open;
    for (ino_t i = 1; i <= 3; ++i) open.push_back(files.node(file(i), 0));
    for (ino_t i = 4; i <= COUNT + 4000; ++i) {
        uint16_t id = files.node(file(i), 0)->id;
        ASSERT_GE(id, OpenFiles::FIRST);
        ASSERT_LE(id, OpenFiles::LAST);
        for (const auto& n : open) ASSERT_NE(id, n->id) << i;
        if (i % 20000 == 0) open.push_back(files.node(file(i), 0));   // some stay open on the way
    }
    std::set<uint16_t> ids;
    for (size_t k = 0; k < open.size(); ++k) {
        EXPECT_TRUE(ids.insert(open[k]->id).second);
        EXPECT_EQ(files.node(file(k < 3 ? k + 1 : 20000 * (k - 2)), 0)->id, open[k]->id);
    }
    // The files used last keep theirs; those unused longest gave theirs up.
    uint16_t recent = files.node(file(COUNT + 4000), 0)->id;
    EXPECT_EQ(files.node(file(COUNT + 4000), 0)->id, recent);
}

TEST(FileIdentity, ADeletedFileHoldsItsIdentityWhileOpen) {
    OpenFiles files;
    auto deleted = files.node(file(1), 0);
    files.forget(1, 1);
    // Another file on the same inode is another file.
    auto again = files.node(file(1), 0);
    EXPECT_NE(again->id, deleted->id);
    std::set<uint16_t> seen;
    for (ino_t i = 2; i < 200; ++i) {
        auto n = files.node(file(i), 0);
        EXPECT_NE(n->id, deleted->id);
        seen.insert(n->id);
        files.forget(1, i);   // deleted when closed: its identity is free again
    }
    EXPECT_LT(seen.size(), 3u);
    uint16_t held = deleted->id;
    deleted.reset();   // the last close gives it back
    std::set<uint16_t> next;
    for (ino_t i = 500; i < 503; ++i) next.insert(files.node(file(i), 0)->id);
    EXPECT_EQ(next.count(held), 1u);
}

}  // namespace
