// Host folders as DOS sees them.
#include "host_dir.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include "dos_names.h"

bool inside(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string join(const std::string& dir, const std::string& name) {
    return dir.size() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

namespace {

// The kind of a folder entry, following a symbolic link only when it stays
// inside root. False for anything DOS may not reach.
bool reachable(const std::string& dir, const dirent* e, const std::string& root, bool& is_dir,
               std::string& real) {
    std::string path = join(dir, e->d_name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return false;
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    if (type == DT_DIR || type == DT_REG) {
        is_dir = type == DT_DIR;
        real = path;
        return true;
    }
    if (type != DT_LNK) return false;
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf) || !inside(buf, root)) return false;
    struct stat st;
    if (stat(buf, &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) return false;
    is_dir = S_ISDIR(st.st_mode);
    real = buf;
    return true;
}

}  // namespace

const std::vector<HostEntry>& HostFolders::list(const std::string& dir, const std::string& root) {
    Folder& f = folders_[dir];
    struct stat st;
    bool have = stat(dir.c_str(), &st) == 0;
    if (f.valid && have && st.st_ino == f.ino && st.st_mtim.tv_sec == f.mtime.tv_sec &&
        st.st_mtim.tv_nsec == f.mtime.tv_nsec)
        return f.entries;
    f.entries.clear();
    f.valid = have;
    if (have) {
        f.ino = st.st_ino;
        f.mtime = st.st_mtim;
    }
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || !dosname::device_of(name).empty()) continue;
            HostEntry h;
            if (!reachable(dir, e, root, h.is_dir, h.real)) continue;
            h.host = name;
            if (dosname::valid_long_name(name)) h.long_name = name;
            f.entries.push_back(std::move(h));
        }
        closedir(d);
    }
    std::sort(f.entries.begin(), f.entries.end(), [](const HostEntry& a, const HostEntry& b) {
        std::string ua = dosname::upper(a.host), ub = dosname::upper(b.host);
        return ua != ub ? ua < ub : a.host < b.host;
    });
    std::vector<std::string> names;
    for (const HostEntry& h : f.entries) names.push_back(h.host);
    std::vector<std::string> shorts = dosname::make_short_names(names, f.shorts);
    f.shorts.clear();
    for (size_t i = 0; i < f.entries.size(); ++i) {
        f.entries[i].short_name = shorts[i];
        f.shorts[names[i]] = shorts[i];
    }
    return f.entries;
}

bool HostFolders::lookup(const std::string& dir, const std::string& root, const std::string& name,
                         bool short_only, HostEntry& out) {
    const std::vector<HostEntry>& entries = list(dir, root);
    if (!short_only) {
        for (const HostEntry& h : entries)
            if (!h.long_name.empty() && h.host == name) return out = h, true;
        for (const HostEntry& h : entries)
            if (!h.long_name.empty() && dosname::same_nocase(h.long_name, name)) return out = h, true;
    }
    for (const HostEntry& h : entries)
        if (dosname::same_nocase(h.short_name, name)) return out = h, true;
    return false;
}

void HostFolders::changed(const std::string& dir) {
    auto it = folders_.find(dir);
    if (it != folders_.end()) it->second.valid = false;
}
