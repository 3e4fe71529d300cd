// DOS attributes and time stamps of host files.
#include "fs/folder/attributes.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/xattr.h>
#include <utility>
#include <unistd.h>

namespace {

const char ATTRIBUTES[] = "user.keldo.attributes";
const char CREATED[] = "user.keldo.created";

// A path descriptor (O_PATH) takes no calls on the object itself; the
// descriptor's entry in /proc leads to the very same object.
std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The value of an extended attribute; false when there is none.
bool get_xattr(const HostRef& f, const char* name, std::string& value) {
    char buf[64];
    ssize_t n = fgetxattr(f.fd, name, buf, sizeof buf);
    if (n < 0 && errno == EBADF) n = getxattr(proc_path(f.fd).c_str(), name, buf, sizeof buf);
    if (n < 0) return false;
    value.assign(buf, size_t(n));
    return true;
}

bool set_xattr(const HostRef& f, const char* name, const std::string& value) {
    int r = fsetxattr(f.fd, name, value.data(), value.size(), 0);
    if (r != 0 && errno == EBADF) r = setxattr(proc_path(f.fd).c_str(), name, value.data(), value.size(), 0);
    return r == 0;
}

bool remove_xattr(const HostRef& f, const char* name) {
    int r = fremovexattr(f.fd, name);
    if (r != 0 && errno == EBADF) r = removexattr(proc_path(f.fd).c_str(), name);
    return r == 0 || errno == ENODATA;
}

bool change_mode(const HostRef& f, mode_t mode) {
    int r = fchmod(f.fd, mode);
    if (r != 0 && errno == EBADF) r = chmod(proc_path(f.fd).c_str(), mode);
    return r == 0;
}

bool set_stamps(const HostRef& f, const timespec ts[2]) {
    int r = futimens(f.fd, ts);
    if (r != 0 && errno == EBADF) r = utimensat(AT_FDCWD, proc_path(f.fd).c_str(), ts, 0);
    return r == 0;
}

}  // namespace

uint8_t read_attributes(const HostRef& f, const struct stat& st) {
    bool dir = S_ISDIR(st.st_mode);
    uint8_t bits = dir ? attr::DIRECTORY : 0;
    std::string v;
    if (get_xattr(f, ATTRIBUTES, v)) {
        for (char c : v) {
            switch (c | 0x20) {
            case 'r': bits |= attr::READ_ONLY; break;
            case 'h': bits |= attr::HIDDEN; break;
            case 's': bits |= attr::SYSTEM; break;
            case 'a': bits |= attr::ARCHIVE; break;
            }
        }
    } else if (!dir) {
        bits |= attr::ARCHIVE;
    }
    if (!dir && !(st.st_mode & S_IWUSR)) bits |= attr::READ_ONLY;
    return bits;
}

bool write_attributes(const HostRef& f, const struct stat& st, uint8_t bits) {
    bool dir = S_ISDIR(st.st_mode);
    // A read-only host file: clearing the bit makes it writable again.
    if (!dir && !(bits & attr::READ_ONLY) && !(st.st_mode & S_IWUSR)) {
        mode_t mode = (st.st_mode & 07777) | S_IWUSR;
        if (!change_mode(f, mode)) return false;
    }
    std::string v;
    if (bits & attr::READ_ONLY) v += 'R';
    if (bits & attr::HIDDEN) v += 'H';
    if (bits & attr::SYSTEM) v += 'S';
    if (bits & attr::ARCHIVE) v += 'A';
    // The default of a file or folder needs no extended attribute.
    if (v == (dir ? "" : "A")) return remove_xattr(f, ATTRIBUTES);
    return set_xattr(f, ATTRIBUTES, v);
}

time_t created_time(const HostRef& f, const struct stat& st, bool* stored) {
    std::string v;
    int y, mo, d, h, mi, s;
    char tail;
    bool has = get_xattr(f, CREATED, v);
    if (stored) *stored = has;
    if (has &&
        std::sscanf(v.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6) {
        std::tm lt{};
        lt.tm_year = y - 1900;
        lt.tm_mon = mo - 1;
        lt.tm_mday = d;
        lt.tm_hour = h;
        lt.tm_min = mi;
        lt.tm_sec = s;
        lt.tm_isdst = -1;
        time_t t = mktime(&lt);
        if (t != time_t(-1)) return t;
    }
    if (!S_ISDIR(st.st_mode)) return st.st_mtime;
    // A folder's modification time follows its contents on the host; its
    // creation stamp must not.
    static std::map<std::pair<dev_t, ino_t>, time_t> first_seen;
    return first_seen.emplace(std::make_pair(st.st_dev, st.st_ino), st.st_mtime).first->second;
}

void keep_created_time(const HostRef& f) {
    std::string v;
    struct stat st;
    if (get_xattr(f, CREATED, v) || fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return;
    write_created_time(f, st.st_mtime);
}

bool write_created_time(const HostRef& f, time_t t) {
    std::tm lt;
    if (!localtime_r(&t, &lt)) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
    return set_xattr(f, CREATED, buf);
}

static bool set_times(const HostRef& f, time_t t, bool modified) {
    timespec ts[2];
    ts[0].tv_nsec = ts[1].tv_nsec = UTIME_OMIT;
    ts[modified ? 1 : 0] = timespec{t, 0};
    return set_stamps(f, ts);
}

bool set_modified_time(const HostRef& f, time_t t) { return set_times(f, t, true); }
bool set_access_time(const HostRef& f, time_t t) { return set_times(f, t, false); }

bool write_stamp(const HostRef& f, Stamp which, DosStamp s) {
    switch (which) {
    case Stamp::written:
        keep_created_time(f);
        return set_modified_time(f, unix_time(s));
    case Stamp::accessed: return set_access_time(f, unix_time(DosStamp{0, s.date}));
    default: return write_created_time(f, unix_time(s));
    }
}

bool restore_modified_time(const HostRef& f, const struct stat& st) {
    timespec ts[2];
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1] = st.st_mtim;
    return set_stamps(f, ts);
}
