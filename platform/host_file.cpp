// Open host files.
#include "host_file.h"
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include "dos_names.h"

std::shared_ptr<FileNode> OpenFiles::node(const struct stat& st, uint8_t attrs) {
    Key key{st.st_dev, st.st_ino};
    if (std::shared_ptr<FileNode> n = nodes_[key].lock()) return n;
    auto n = std::make_shared<FileNode>();
    n->id = identity(st.st_dev, st.st_ino);
    n->stamp = dos_stamp(st.st_mtime);
    n->attrs = attrs;
    nodes_[key] = n;
    return n;
}

uint16_t OpenFiles::identity(dev_t dev, ino_t ino) {
    Key key{dev, ino};
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    if (next_id_ == 0xFFF0) {
        // Used up: start again, keeping the identities of the files still open.
        std::map<Key, uint16_t> open;
        uint16_t next = 2;
        for (auto& n : nodes_)
            if (auto p = n.second.lock()) open[n.first] = p->id = next++;
        ids_ = open;
        next_id_ = next;
    }
    if (nodes_.size() > 256)
        for (auto n = nodes_.begin(); n != nodes_.end();) n = n->second.expired() ? nodes_.erase(n) : std::next(n);
    return ids_[key] = next_id_++;
}

void OpenFiles::forget(dev_t dev, ino_t ino) {
    ids_.erase(Key{dev, ino});
    nodes_.erase(Key{dev, ino});
}

DosStamp dos_now(const Clock& clock) {
    DateTime t = clock.now();
    DosStamp s;
    s.time = uint16_t(t.hour << 11 | t.minute << 5 | t.second / 2);
    s.date = uint16_t((t.year - 1980) << 9 | t.month << 5 | t.day);
    return s;
}

namespace {

bool reads(uint8_t access) { return access == 0 || access == 2 || access == 4; }
bool writes(uint8_t access) { return access == 1 || access == 2; }

// Whether sharing mode share keeps others from an access.
bool denies(uint8_t share, uint8_t access) {
    switch (share) {
    case 1: return true;                 // deny all
    case 2: return writes(access);       // deny write
    case 3: return reads(access);        // deny read
    default: return false;               // compatibility, deny none
    }
}

}  // namespace

bool sharing_allows(const FileNode& n, uint8_t mode) {
    uint8_t access = mode & 7, share = mode >> 4 & 7;
    for (const HostFile* f : n.opens) {
        uint8_t a = f->mode() & 7, s = f->mode() >> 4 & 7;
        if (denies(s, access) || denies(share, a)) return false;
    }
    return true;
}

HostFile::HostFile(int fd, std::shared_ptr<FileNode> node, int drive, const std::string& short_name,
                   Clock& clock, uint8_t mode, bool commit_each_write)
    : fd_(fd), node_(std::move(node)), drive_(drive), fcb_(dosname::fcb_form(short_name)), clock_(clock),
      mode_(mode), commit_each_write_(commit_each_write) {
    node_->opens.push_back(this);
}

HostFile::~HostFile() {
    commit();
    auto& o = node_->opens;
    o.erase(std::remove(o.begin(), o.end(), this), o.end());
    close(fd_);
}

uint16_t HostFile::device_info() const {
    return uint16_t((drive_ & 0x3F) | (written_ ? 0 : devinfo::NOT_WRITTEN));
}

IoResult HostFile::read(Dos&, Cpu&, uint32_t pos, uint8_t* buf, uint32_t n) {
    IoResult r;
    while (r.count < n) {
        ssize_t k = pread(fd_, buf + r.count, n - r.count, off_t(pos) + r.count);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            if (r.count) break;
            r.ok = false;
            r.error = err::ACCESS_DENIED;
            return r;
        }
        if (k == 0) break;
        r.count += uint32_t(k);
    }
    return r;
}

IoResult HostFile::write(Dos&, Cpu&, uint32_t pos, const uint8_t* buf, uint32_t n) {
    IoResult r;
    written_ = true;
    node_->dirty = true;
    if (n == 0) {
        if (ftruncate(fd_, off_t(pos)) != 0) {
            r.ok = false;
            r.error = err::ACCESS_DENIED;
        }
        return r;
    }
    // A file stops short of 4 GB; a disk that is full gives a short count.
    uint64_t room = 0xFFFFFFFFull - pos;
    if (n > room) n = uint32_t(room);
    while (r.count < n) {
        ssize_t k = pwrite(fd_, buf + r.count, n - r.count, off_t(pos) + r.count);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (r.count == 0 && k < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) {
                r.ok = false;
                r.error = err::ACCESS_DENIED;
            }
            break;
        }
        r.count += uint32_t(k);
    }
    if (commit_each_write_) commit();
    return r;
}

uint32_t HostFile::size() const {
    struct stat st;
    if (fstat(fd_, &st) != 0) return 0;
    return st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
}

void HostFile::commit() {
    if (!node_->dirty) return;
    node_->dirty = false;
    HostRef ref{fd_};
    // The host stamped the writes with its own time: give the file its DOS stamp.
    if (!node_->stamp_fixed) node_->stamp = dos_now(clock_);
    set_modified_time(ref, unix_time(node_->stamp));
    // Attributes may have changed by name since the open: read them again.
    struct stat st;
    if (fstat(fd_, &st) != 0) return;
    node_->attrs = read_attributes(ref, st);
    if (!(node_->attrs & attr::ARCHIVE) && write_attributes(ref, st, node_->attrs | attr::ARCHIVE))
        node_->attrs |= attr::ARCHIVE;
}

bool HostFile::set_stamp(DosStamp s) {
    node_->stamp = s;
    node_->stamp_fixed = true;
    return set_modified_time(HostRef{fd_}, unix_time(s));
}
