// Open files of a FAT volume.
#include "fs/fat/fat_file.h"
#include <algorithm>
#include "fs/dos_names.h"
#include "fs/fat/fat_dir.h"
#include "fs/fat/long_names.h"

namespace fat {

namespace {

IoResult failed(uint16_t e) {
    IoResult r;
    r.ok = false;
    r.error = e;
    return r;
}

uint32_t clusters_for(uint64_t bytes, uint32_t cluster) { return uint32_t((bytes + cluster - 1) / cluster); }

}  // namespace

DosStamp written_stamp(const DirEntry& e) { return DosStamp{e.written_time, e.written_date}; }

void set_written(DirEntry& e, DosStamp s) {
    e.written_time = s.time;
    e.written_date = s.date;
}

time_t stamp_time_of(const DirEntry& e, Stamp which) {
    DosStamp s = which == Stamp::written    ? written_stamp(e)
                 : which == Stamp::accessed ? DosStamp{0, e.accessed_date}
                                            : DosStamp{e.created_time, e.created_date};
    return unix_time(valid_stamp(s) ? s : DosStamp{});
}

void set_stamp_of(DirEntry& e, Stamp which, DosStamp s) {
    switch (which) {
    case Stamp::written: set_written(e, s); break;
    case Stamp::accessed: e.accessed_date = s.date; break;
    case Stamp::created:
        e.created_time = s.time;
        e.created_date = s.date;
        e.created_tenths = 0;
        break;
    }
}

uint32_t FatNode::first_cluster() const {
    return entry.cluster_low | (volume->type() == Type::fat32 ? uint32_t(entry.cluster_high) << 16 : 0);
}

void FatNode::set_first_cluster(uint32_t c) {
    entry.cluster_low = uint16_t(c);
    entry.cluster_high = volume->type() == Type::fat32 ? uint16_t(c >> 16) : 0;
    near_index = near_cluster = 0;
}

uint16_t FatNode::store() {
    if (deleted) return 0;
    uint64_t off;
    if (uint16_t e = slot_offset(*volume, dir, slot, off)) return e;
    return volume->write(off, &entry, sizeof entry, dir == 0 ? ROOT : DATA);
}

FatFile::FatFile(std::shared_ptr<FatNode> node, int drive, const Clock& clock, uint8_t mode, bool commit_each_write)
    : node_(std::move(node)), drive_(drive), clock_(clock), mode_(mode), commit_each_write_(commit_each_write) {
    node_->opens.push_back(this);
}

FatFile::~FatFile() {
    commit();
    auto& o = node_->opens;
    o.erase(std::remove(o.begin(), o.end(), this), o.end());
    // A file deleted while open gives its clusters back with its last close.
    if (o.empty() && node_->deleted && node_->first_cluster()) volume().free_chain(node_->first_cluster());
}

// A local disk's file: the drive number, and bit 6 until it is written.
uint16_t FatFile::device_info() const { return uint16_t((drive_ & 0x3F) | (written_ ? 0 : devinfo::NOT_WRITTEN)); }

std::string FatFile::fcb_name() const { return std::string(node_->entry.name, 11); }

uint16_t FatFile::cluster_at(uint32_t i, uint32_t& c) {
    FatNode& n = *node_;
    uint32_t from = n.first_cluster(), steps = i;
    if (n.near_cluster && n.near_index <= i) {
        from = n.near_cluster;
        steps = i - n.near_index;
    }
    if (uint16_t e = volume().walk(from, steps, c)) return e;
    n.near_index = i;
    n.near_cluster = c;
    return 0;
}

IoResult FatFile::read_at(uint32_t pos, uint8_t* buf, uint32_t n) {
    IoResult r;
    uint32_t size = node_->entry.size, cb = volume().cluster_bytes();
    if (pos >= size) return r;
    n = std::min(n, size - pos);
    while (r.count < n) {
        uint32_t at = pos + r.count, c;
        uint32_t chunk = std::min(n - r.count, cb - at % cb);
        uint16_t e = cluster_at(at / cb, c);
        if (!e) e = volume().read(volume().cluster_offset(c) + at % cb, buf + r.count, chunk, DATA);
        if (e) return failed(e);
        r.count += chunk;
    }
    return r;
}

uint16_t FatFile::grow(uint64_t bytes, uint64_t& have) {
    uint32_t cb = volume().cluster_bytes();
    uint32_t now = clusters_for(node_->entry.size, cb), need = clusters_for(bytes, cb);
    have = uint64_t(now) * cb;
    if (need <= now) {
        have = bytes;
        return 0;
    }
    uint32_t last = 0;
    if (now)
        if (uint16_t e = cluster_at(now - 1, last)) return e;
    std::vector<uint32_t> got;
    if (uint16_t e = volume().allocate(last, need - now, got, false)) return e;
    if (!got.empty() && now == 0) node_->set_first_cluster(got[0]);
    have = std::min<uint64_t>(bytes, uint64_t(now + got.size()) * cb);
    return 0;
}

// Zeroes the bytes from `from` to `to` (a gap a write or a size leaves).
uint16_t FatFile::zero(uint32_t from, uint32_t to) {
    uint32_t cb = volume().cluster_bytes();
    std::vector<uint8_t> zeros(cb, 0);
    for (uint32_t at = from; at < to;) {
        uint32_t c, chunk = std::min(to - at, cb - at % cb);
        if (uint16_t e = cluster_at(at / cb, c)) return e;
        if (uint16_t e = volume().write(volume().cluster_offset(c) + at % cb, zeros.data(), chunk, DATA)) return e;
        at += chunk;
    }
    return 0;
}

uint16_t FatFile::set_size(uint32_t size) {
    FatNode& n = *node_;
    uint32_t old = n.entry.size, cb = volume().cluster_bytes();
    if (size > old) {
        uint64_t have;
        if (uint16_t e = grow(size, have)) return e;
        if (have < size) size = uint32_t(have);   // as far as the disk allows
        if (uint16_t e = zero(old, size)) return e;
    } else if (size < old) {
        uint32_t keep = clusters_for(size, cb), first = n.first_cluster();
        if (keep == 0) {
            n.set_first_cluster(0);
            n.entry.size = 0;
            if (uint16_t e = n.store()) return e;
            return first ? volume().free_chain(first) : 0;
        }
        uint32_t last, after;
        if (uint16_t e = cluster_at(keep - 1, last)) return e;
        if (uint16_t e = volume().next(last, after)) return e;
        if (!volume().end_of_chain(after))
            if (uint16_t e = volume().free_chain(after, last)) return e;
        if (n.near_index >= keep) n.near_index = n.near_cluster = 0;
    }
    n.entry.size = size;
    return n.store();
}

IoResult FatFile::write(Dos&, Cpu&, uint32_t pos, const uint8_t* buf, uint32_t n) {
    if (uint16_t e = volume().check_writable(DATA)) return failed(e);
    written_ = true;
    node_->dirty = true;
    IoResult r;
    if (n == 0) {
        if (uint16_t e = set_size(pos)) return failed(e);
        return r;
    }
    // A file stops short of 4 GB; a disk that is full gives a short count.
    uint64_t end = std::min<uint64_t>(uint64_t(pos) + n, 0xFFFFFFFFull);
    uint64_t have;
    if (uint16_t e = grow(end, have)) return failed(e);
    uint32_t size = node_->entry.size, cb = volume().cluster_bytes();
    if (have <= pos) {   // not even the gap up to pos fits: nothing written
        if (have > size) {
            if (uint16_t e = zero(size, uint32_t(have))) return failed(e);
            node_->entry.size = uint32_t(have);
            node_->store();
        }
        return r;
    }
    end = have;
    if (pos > size)
        if (uint16_t e = zero(size, pos)) return failed(e);
    while (pos + r.count < end) {
        uint32_t at = pos + r.count, c;
        uint32_t chunk = uint32_t(std::min<uint64_t>(end - at, cb - at % cb));
        uint16_t e = cluster_at(at / cb, c);
        if (!e) e = volume().write(volume().cluster_offset(c) + at % cb, buf + r.count, chunk, DATA);
        if (e) {
            if (r.count == 0) return failed(e);
            break;
        }
        r.count += chunk;
    }
    if (pos + r.count > node_->entry.size) node_->entry.size = pos + r.count;
    // The entry follows every change of size, so that the disk stays whole.
    if (uint16_t e = node_->store())
        if (r.count == 0) return failed(e);
    if (commit_each_write_) commit();
    return r;
}

void FatFile::commit() {
    FatNode& n = *node_;
    if (!n.dirty) return;
    n.dirty = false;
    if (!n.stamp_fixed) set_written(n.entry, dos_now(clock_));
    n.entry.accessed_date = n.entry.written_date;
    n.entry.attrs |= attr::ARCHIVE;
    n.store();
}

time_t FatFile::stamp(Stamp which) const { return stamp_time_of(node_->entry, which); }

uint16_t FatFile::set_stamp(Stamp which, DosStamp s) {
    if (uint16_t e = volume().check_writable(ROOT)) return e;
    set_stamp_of(node_->entry, which, s);
    if (which == Stamp::written) node_->stamp_fixed = true;
    return node_->store();
}

OpenFile::Identity FatFile::identity() const {
    Identity id;
    id.volume = volume().serial();
    id.index = uint64_t(node_->dir) << 32 | node_->slot;
    return id;
}

}  // namespace fat
