// A drive's folder on the host and the one way to reach what lies in it:
// paths are walked a name at a time from the folder's own descriptor, and
// symbolic links are followed by keldo-pc itself, never beyond the folder.
#pragma once
#include <memory>
#include <string>
#include <sys/stat.h>

// A host file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1);
    Fd dup() const;

private:
    int fd_ = -1;
};

// A descriptor that nodes share: closed with the last of them.
class SharedFd {
public:
    SharedFd() = default;
    SharedFd(Fd&& f) : fd_(f.valid() ? std::make_shared<const Fd>(std::move(f)) : nullptr) {}
    int get() const { return fd_ ? fd_->get() : -1; }
    bool valid() const { return get() >= 0; }
    Fd dup() const { return fd_ ? fd_->dup() : Fd(); }

private:
    std::shared_ptr<const Fd> fd_;
};

// A file or folder found under a drive's folder, held open so that what is
// done next happens to this very object.
struct HostNode {
    SharedFd parent;     // the folder holding it (for the drive's folder: itself)
    std::string name;    // its name there, not a symbolic link; empty for the drive's folder
    SharedFd fd;         // the object: open for reading where the host allows, else a path descriptor
    struct stat st {};
    std::string path;    // its path from the drive's folder, links resolved; empty for the folder itself
    bool is_dir() const { return S_ISDIR(st.st_mode); }
    bool is_file() const { return S_ISREG(st.st_mode); }
};

class HostRoot {
public:
    bool open(const std::string& dir, std::string& error);
    bool valid() const { return fd_.valid(); }
    const std::string& real() const { return real_; }   // for messages only
    int fd() const { return fd_.get(); }

    // Finds a path given from the folder ("a/b/c"; empty: the folder
    // itself), following symbolic links while they stay inside the folder,
    // a relative link from where it lies, an absolute one when it names a
    // place in the folder. With follow_last false a link at the end is the
    // result itself. 0 or an errno: ENOENT, ENOTDIR, ELOOP, EXDEV (a link
    // leads out), EINVAL ("." or ".." in the path).
    int resolve(const std::string& path, HostNode& out, bool follow_last = true) const;
    // The same for an entry of a folder found before.
    int resolve_in(const HostNode& dir, const std::string& name, HostNode& out) const;

private:
    int walk(const std::string& path, SharedFd& out) const;   // a path of folders, no links
    bool within(const std::string& target, std::string& rest) const;
    int last(const SharedFd& dir, const std::string& name, HostNode& out) const;

    SharedFd fd_;
    SharedFd readable_;   // the folder again, open for reading when the host allows it
    std::string real_;
};

// Host paths from a drive's folder: "a" and "b" make "a/b"; "" is the folder.
std::string join(const std::string& dir, const std::string& name);
// Whether a path from the folder lies in (or is) another one.
bool inside(const std::string& path, const std::string& dir);
