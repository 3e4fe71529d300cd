// Open host files.
#include "fs/folder/host_file.h"
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include "fs/dos_names.h"
#include "fs/sharing.h"

void OpenFiles::touch(Record& r, const Key& key) {
    if (r.id) uses_.erase(r.use);
    r.use = uses_.insert(uses_.end(), key);
}

uint16_t OpenFiles::allocate() {
    // Files deleted while open give their identities back once closed.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.expired()) {
            free_.push_back(it->first);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    if (!free_.empty()) {
        uint16_t id = free_.back();
        free_.pop_back();
        return id;
    }
    if (next_ <= LAST) return uint16_t(next_++);
    // All are given out: take the identity of the file unused longest that is not open.
    for (auto it = uses_.begin(); it != uses_.end(); ++it) {
        auto r = records_.find(*it);
        if (!r->second.node.expired()) continue;
        uint16_t id = r->second.id;
        uses_.erase(it);
        records_.erase(r);
        return id;
    }
    return 0;   // not reached: far fewer files can be open
}

std::shared_ptr<FileNode> OpenFiles::node(const struct stat& st, uint8_t attrs) {
    Key key{st.st_dev, st.st_ino};
    auto it = records_.find(key);
    if (it != records_.end()) {
        touch(it->second, key);
        if (std::shared_ptr<FileNode> n = it->second.node.lock()) return n;
    }
    auto n = std::make_shared<FileNode>();
    if (it == records_.end()) {
        uint16_t id = allocate();
        it = records_.emplace(key, Record{}).first;
        touch(it->second, key);
        it->second.id = id;
    }
    n->id = it->second.id;
    n->stamp = dos_stamp(st.st_mtime);
    n->attrs = attrs;
    it->second.node = n;
    return n;
}

void OpenFiles::forget(dev_t dev, ino_t ino) {
    auto it = records_.find(Key{dev, ino});
    if (it == records_.end()) return;
    if (it->second.node.expired()) free_.push_back(it->second.id);
    else held_.emplace_back(it->second.id, it->second.node);
    uses_.erase(it->second.use);
    records_.erase(it);
}

bool sharing_allows(const FileNode& n, uint8_t mode) {
    std::vector<uint8_t> modes;
    for (const HostFile* f : n.opens) modes.push_back(f->mode());
    return sharing_allows(modes, mode);
}

HostFile::HostFile(int fd, std::shared_ptr<FileNode> node, int drive, const std::string& short_name,
                   const Clock& clock, uint8_t mode, bool commit_each_write, std::shared_ptr<FixedFree> free,
                   std::shared_ptr<Walks> walks)
    : fd_(fd), node_(std::move(node)), drive_(drive), fcb_(dosname::fcb_form(short_name)), clock_(clock),
      mode_(mode), commit_each_write_(commit_each_write), free_(std::move(free)), walks_(std::move(walks)) {
    node_->opens.push_back(this);
}

HostFile::~HostFile() {
    commit();
    auto& o = node_->opens;
    o.erase(std::remove(o.begin(), o.end(), this), o.end());
    close(fd_);
}

// A folder drive is a redirected one: its files say so in bit 15, as 4409h
// and 440Ah do.
uint16_t HostFile::device_info() const {
    return uint16_t(0x8000 | (drive_ & 0x3F) | (written_ ? 0 : devinfo::NOT_WRITTEN));
}

IoResult HostFile::read_at(uint32_t pos, uint8_t* buf, uint32_t n) {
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
    walks_->changed();
    if (!written_) keep_created_time(HostRef{fd_});
    written_ = true;
    node_->dirty = true;
    // A drive given a free figure takes no more new data than it has left.
    uint64_t size = free_ ? this->size() : 0;
    if (n == 0) {
        uint64_t to = resize(size, pos);
        if (ftruncate(fd_, off_t(to)) != 0) {
            resize(to, size);
            r.ok = false;
            r.error = err::ACCESS_DENIED;
        }
        return r;
    }
    uint64_t end = uint64_t(pos) + n, granted = resize(size, std::max(size, end));
    if (granted < end) n = granted > pos ? uint32_t(granted - pos) : 0;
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
    // What was not written goes back.
    resize(granted, r.count ? std::max(size, uint64_t(pos) + r.count) : size);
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
    walks_->changed();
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

time_t HostFile::stamp(Stamp which) const {
    struct stat st;
    if (which == Stamp::written || fstat(fd_, &st) != 0) return unix_time(node_->stamp);
    return which == Stamp::accessed ? st.st_atime : created_time(HostRef{fd_}, st);
}

// A last-write stamp a program sets is the host's now, and kept at close.
uint16_t HostFile::set_stamp(Stamp which, DosStamp s) {
    walks_->changed();
    if (which == Stamp::written) {
        node_->stamp = s;
        node_->stamp_fixed = true;
    }
    return write_stamp(HostRef{fd_}, which, s) ? 0 : err::ACCESS_DENIED;
}

OpenFile::Identity HostFile::identity() const {
    Identity id;
    struct stat st;
    if (fstat(fd_, &st) != 0) return id;
    id.volume = uint32_t(st.st_dev);
    id.index = uint64_t(st.st_ino);
    id.links = uint32_t(st.st_nlink);
    return id;
}

uint8_t HostFile::current_attributes() const {
    struct stat st;
    return fstat(fd_, &st) == 0 ? read_attributes(HostRef{fd_}, st) : node_->attrs;
}
