// A drive's folder on the host and the one way to reach what lies in it.
#include "fs/folder/host_root.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

void Fd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

Fd Fd::dup() const { return Fd(fd_ < 0 ? -1 : fcntl(fd_, F_DUPFD_CLOEXEC, 0)); }

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    return dir + "/" + name;
}

bool inside(const std::string& path, const std::string& dir) {
    if (dir.empty()) return true;
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

namespace {

constexpr int MAX_LINKS = 40;

std::vector<std::string> names_of(const std::string& path) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : path) {
        if (ch == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string joined(const std::vector<std::string>& names, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s = join(s, names[i]);
    return s;
}

bool read_link(int fd, std::string& target) {
    char buf[PATH_MAX];
    ssize_t n = readlinkat(fd, "", buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return false;
    target.assign(buf, size_t(n));
    return true;
}

// The object again, open for reading when it is a file or folder the host
// lets keldo-pc read (extended attributes and stamps want such a
// descriptor); otherwise the path descriptor stays.
Fd readable(int parent, const std::string& name, Fd path_fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return path_fd;
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    Fd f(openat(parent, name.empty() ? "." : name.c_str(), flags));
    struct stat again;
    if (!f.valid() || fstat(f.get(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)
        return path_fd;
    return f;
}

}  // namespace

bool HostRoot::open(const std::string& dir, std::string& error) {
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return error = "no such folder: " + dir, false;
    Fd f(::open(real, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!f.valid() || fstat(f.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return error = "no such folder: " + dir, false;
    fd_ = std::move(f);
    real_ = real;
    // The folder open for reading as well, once: it is the same folder for
    // the whole run (see resolve()).
    Fd r(openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat again;
    if (r.valid() && fstat(r.get(), &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino)
        readable_ = std::move(r);
    return true;
}

bool HostRoot::within(const std::string& target, std::string& rest) const {
    if (real_ == "/") return rest = target.substr(1), true;
    if (target.compare(0, real_.size(), real_) != 0) return false;
    if (target.size() == real_.size()) return rest.clear(), true;
    if (target[real_.size()] != '/') return false;
    rest = target.substr(real_.size() + 1);
    return true;
}

int HostRoot::walk(const std::string& path, SharedFd& out) const {
    SharedFd cur = fd_;
    for (const std::string& name : names_of(path)) {
        Fd next(openat(cur.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid()) return errno == ELOOP ? ENOTDIR : errno;
        cur = std::move(next);
    }
    if (!cur.valid()) return EBADF;
    out = std::move(cur);
    return 0;
}

// The last name of a walk, when it is a file or a folder the host lets
// keldo-pc read: opened for reading at once, by its name in the folder
// (never through a link) and only after its status tells what it is. ENOENT
// for anything else, for the walk to take it up by a path descriptor.
int HostRoot::last(const SharedFd& dir, const std::string& name, HostNode& out) const {
    struct stat st, again;
    if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return ENOENT;
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
    Fd f(openat(dir.get(), name.c_str(), flags));
    if (!f.valid() || fstat(f.get(), &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)
        return ENOENT;
    out.fd = std::move(f);
    out.parent = dir;
    out.name = name;
    out.st = again;
    return 0;
}

int HostRoot::resolve(const std::string& path, HostNode& out, bool follow_last) const {
    if (!fd_.valid()) return EBADF;
    std::deque<std::string> todo;
    for (std::string& n : names_of(path)) {
        if (n == "." || n == "..") return EINVAL;
        todo.push_back(std::move(n));
    }
    if (todo.empty() && readable_.valid()) {   // the folder itself
        if (fstat(fd_.get(), &out.st) != 0) return errno;
        out.path.clear();
        out.name.clear();
        out.parent = fd_;
        out.fd = readable_;
        return 0;
    }
    // Only the folder reached so far is held open, with the names that lead
    // to it from the root: ".." in a link goes back by those names, so a
    // walk never climbs above the root, whatever the host has moved.
    std::vector<std::string> names;
    SharedFd cur = fd_;
    int links = 0;
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (names.empty()) return EXDEV;
            names.pop_back();
            if (int e = walk(joined(names, names.size()), cur)) return e;
            continue;
        }
        if (todo.empty() && last(cur, name, out) == 0) {
            names.push_back(name);
            out.path = joined(names, names.size());
            return 0;
        }
        Fd f(openat(cur.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!f.valid()) return errno;
        struct stat st;
        if (fstat(f.get(), &st) != 0) return errno;
        bool last = todo.empty();
        if (S_ISLNK(st.st_mode) && (follow_last || !last)) {
            if (++links > MAX_LINKS) return ELOOP;
            std::string target, rest;
            if (!read_link(f.get(), target)) return ENOENT;
            if (target[0] == '/') {
                if (!within(target, rest)) return EXDEV;
                names.clear();
                cur = fd_;
                target = rest;
            }
            std::vector<std::string> more = names_of(target);
            todo.insert(todo.begin(), more.begin(), more.end());
            continue;
        }
        if (last) {
            out.fd = readable(cur.get(), name, std::move(f), st);
            out.parent = std::move(cur);
            out.name = name;
            out.st = st;
            names.push_back(name);
            out.path = joined(names, names.size());
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        cur = std::move(f);
        names.push_back(name);
    }
    // The walk ended on a folder: the root, or one a link's ".." led back to.
    struct stat st;
    if (fstat(cur.get(), &st) != 0) return errno;
    out.st = st;
    out.path = joined(names, names.size());
    if (names.empty()) {
        out.name.clear();
        out.parent = fd_;
        out.fd = readable(fd_.get(), "", cur.dup(), st);
        return 0;
    }
    out.name = names.back();
    if (int e = walk(joined(names, names.size() - 1), out.parent)) return e;
    out.fd = readable(out.parent.get(), out.name, cur.dup(), st);
    return 0;
}

int HostRoot::resolve_in(const HostNode& dir, const std::string& name, HostNode& out) const {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    if (last(dir.fd, name, out) == 0) {
        out.path = join(dir.path, name);
        return 0;
    }
    Fd f(openat(dir.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!f.valid()) return errno;
    struct stat st;
    if (fstat(f.get(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) return resolve(join(dir.path, name), out);
    out.fd = readable(dir.fd.get(), name, std::move(f), st);
    out.parent = dir.fd;
    out.name = name;
    out.st = st;
    out.path = join(dir.path, name);
    return 0;
}
