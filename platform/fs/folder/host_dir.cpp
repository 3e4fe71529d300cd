// Host folders as DOS sees them.
#include "fs/folder/host_dir.h"
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "fs/dos_names.h"

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool HostFolders::read(Folder& f, const HostNode& dir) {
    f.raw.clear();
    int fd = openat(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !dosname::device_of(name).empty()) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        Kind k = type == DT_DIR ? Kind::dir : type == DT_REG ? Kind::file : type == DT_LNK ? Kind::link : Kind::gone;
        if (k != Kind::gone) f.raw.push_back(Raw{name, k});
    }
    closedir(d);
    return true;
}

// Where the links lead now: a link's target can change while its folder does not.
std::vector<HostFolders::Kind> HostFolders::follow_links(const Folder& f, const HostNode& dir, const Walk& walk) {
    std::vector<Kind> out;
    for (const Raw& r : f.raw) {
        if (r.kind != Kind::link) continue;
        Kind k = Kind::gone;
        if (std::shared_ptr<const HostNode> n = walk(join(dir.path, r.name)))
            k = n->is_dir() ? Kind::dir : n->is_file() ? Kind::file : Kind::gone;
        out.push_back(k);
    }
    return out;
}

void HostFolders::rebuild(Folder& f) {
    f.entries.clear();
    size_t link = 0;
    for (const Raw& r : f.raw) {
        Kind k = r.kind == Kind::link ? f.links[link++] : r.kind;
        if (k == Kind::gone) continue;
        HostEntry h;
        h.host = r.name;
        h.is_dir = k == Kind::dir;
        h.is_link = r.kind == Kind::link;
        if (dosname::valid_long_name(r.name)) h.long_name = r.name;
        f.entries.push_back(std::move(h));
    }
    std::sort(f.entries.begin(), f.entries.end(), [](const HostEntry& a, const HostEntry& b) {
        std::string ua = dosname::upper(a.host), ub = dosname::upper(b.host);
        return ua != ub ? ua < ub : a.host < b.host;
    });
    // Host names that differ only in letter case are one DOS name: the first
    // in this order keeps it, the others go by their numbered short names.
    for (size_t i = 1; i < f.entries.size(); ++i) {
        const std::string& before = f.entries[i - 1].host;
        if (dosname::same_nocase(before, f.entries[i].host)) f.entries[i].long_name.clear();
    }
    std::vector<std::string> names;
    for (const HostEntry& h : f.entries) names.push_back(h.host);
    std::vector<std::string> shorts = dosname::make_short_names(names, f.shorts);
    f.shorts.clear();
    for (size_t i = 0; i < f.entries.size(); ++i) {
        f.entries[i].short_name = shorts[i];
        f.shorts[names[i]] = shorts[i];
    }
}

const std::vector<HostEntry>& HostFolders::list(const HostNode& node, const Walk& walk) {
    static const std::vector<HostEntry> none;
    if (!node.is_dir()) return none;
    Folder& f = folders_[{node.st.st_dev, node.st.st_ino}];
    bool fresh = f.valid && same_time(f.mtime, node.st.st_mtim) && same_time(f.ctime, node.st.st_ctim);
    if (!fresh) {
        if (!read(f, node)) {
            f.valid = false;
            f.entries.clear();
            return f.entries;
        }
        f.valid = true;
        f.mtime = node.st.st_mtim;
        f.ctime = node.st.st_ctim;
    }
    std::vector<Kind> links = follow_links(f, node, walk);
    if (!fresh || links != f.links) {
        f.links = std::move(links);
        rebuild(f);
    }
    return f.entries;
}

bool HostFolders::lookup(const HostNode& dir, const Walk& walk, const std::string& name, bool short_only,
                         HostEntry& out) {
    const std::vector<HostEntry>& entries = list(dir, walk);
    const HostEntry* found = nullptr;
    if (!short_only) {
        for (const HostEntry& h : entries)
            if (!found && !h.long_name.empty() && h.host == name) found = &h;
        for (const HostEntry& h : entries)
            if (!found && !h.long_name.empty() && dosname::same_nocase(h.long_name, name)) found = &h;
    }
    for (const HostEntry& h : entries)
        if (!found && dosname::same_nocase(h.short_name, name)) found = &h;
    if (!found) return false;
    out = *found;
    return true;
}

void HostFolders::changed(const HostNode& dir) {
    auto it = folders_.find({dir.st.st_dev, dir.st.st_ino});
    if (it != folders_.end()) it->second.valid = false;
}
