// FAT directories.
#include "fs/fat/fat_dir.h"
#include <cstring>
#include "fs/fat/long_names.h"

namespace fat {

namespace {

bool is_dot(const DirEntry& e, const char* name11) { return std::memcmp(e.name, name11, 11) == 0; }

bool free_slot(const DirEntry& e) { return uint8_t(e.name[0]) == DELETED || uint8_t(e.name[0]) == END; }

}  // namespace

uint16_t Directory::load(Volume& v, uint32_t first) {
    v_ = &v;
    first_ = first;
    clusters_.clear();
    slots_.clear();
    if (first == 0 && v.type() != Type::fat32) {
        slots_.resize(v.root_entries());
        return v.read(v.root_offset(), slots_.data(), slots_.size() * sizeof(DirEntry), ROOT);
    }
    if (uint16_t e = v.chain(first == 0 ? v.root_cluster() : first, clusters_)) return e;
    uint32_t per = v.cluster_bytes() / sizeof(DirEntry);
    // A folder holds at most 65536 entries; what lies beyond is not read.
    size_t usable = std::min<size_t>(clusters_.size(), (MAX_DIR_ENTRIES + per - 1) / per);
    slots_.resize(usable * per);
    // Clusters that follow each other on the disk are read at once.
    for (size_t i = 0, run; i < usable; i += run) {
        for (run = 1; i + run < usable && clusters_[i + run] == clusters_[i] + run;) ++run;
        if (uint16_t e = v.read(v.cluster_offset(clusters_[i]), &slots_[i * per], run * v.cluster_bytes(), area()))
            return e;
    }
    return 0;
}

uint64_t Directory::offset(uint32_t slot) const {
    if (clusters_.empty()) return v_->root_offset() + uint64_t(slot) * sizeof(DirEntry);
    uint32_t per = v_->cluster_bytes() / sizeof(DirEntry);
    return v_->cluster_offset(clusters_[slot / per]) + uint64_t(slot % per) * sizeof(DirEntry);
}

Directory::Contents Directory::contents() const {
    Contents out;
    LongNameReader reader;
    uint32_t lfn_start = 0;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const DirEntry& e = slots_[i];
        uint8_t lead = uint8_t(e.name[0]);
        if (lead == END) break;
        if (lead == DELETED) {
            reader.reset();
            continue;
        }
        if ((e.attrs & 0x3F) == LONG_NAME) {
            LongNameEntry l;
            std::memcpy(&l, &e, sizeof l);
            if (l.order & LAST_LONG) lfn_start = i;
            reader.take(l);
            continue;
        }
        Record r;
        r.raw = e;
        r.slot = i;
        r.short_name = short_name_of(e);
        r.long_name = reader.finish(name_checksum(e.name));
        // Long-name entries that belong to it go with it, a name in them or not.
        r.first_slot = reader.belonged() ? lfn_start : i;
        if ((e.attrs & 0x18) == 0x08) {   // the volume label: the label bit without the folder bit
            if (!out.has_label && first_ == 0) {
                out.has_label = true;
                out.label = r;
            }
        } else if (is_dot(e, ".          ")) {
            out.has_dot = true;
            out.dot = r;
        } else if (is_dot(e, "..         ")) {
            out.has_dotdot = true;
            out.dotdot = r;
        } else {
            out.entries.push_back(std::move(r));
        }
    }
    return out;
}

std::set<std::string> Directory::short_names(uint32_t except) const {
    std::set<std::string> names;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const DirEntry& e = slots_[i];
        if (uint8_t(e.name[0]) == END) break;
        if (i != except && !free_slot(e) && (e.attrs & 0x3F) != LONG_NAME) names.emplace(e.name, 11);
    }
    return names;
}

uint16_t Directory::write(uint32_t at, const DirEntry* slots, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (uint16_t e = v_->write(offset(at + i), &slots[i], sizeof(DirEntry), area())) return e;
        slots_[at + i] = slots[i];
    }
    return 0;
}

uint16_t Directory::remove(const Record& r) {
    for (uint32_t i = r.first_slot; i <= r.slot; ++i) {
        DirEntry e = slots_[i];
        e.name[0] = char(DELETED);
        if (uint16_t err = write(i, &e, 1)) return err;
    }
    return 0;
}

uint16_t Directory::room(uint32_t n, uint32_t& at) {
    for (;;) {
        uint32_t run = 0;
        for (uint32_t i = 0; i < slots_.size(); ++i) {
            run = free_slot(slots_[i]) ? run + 1 : 0;
            if (run == n) {
                at = i + 1 - n;
                return 0;
            }
        }
        uint32_t per = v_->cluster_bytes() / sizeof(DirEntry);
        if (clusters_.empty() || slots_.size() + per > MAX_DIR_ENTRIES) return err::ACCESS_DENIED;
        std::vector<uint32_t> got;
        if (uint16_t e = v_->allocate(clusters_.back(), 1, got, true)) return e;
        if (got.empty()) return err::ACCESS_DENIED;   // the disk is full
        clusters_.push_back(got[0]);
        slots_.resize(slots_.size() + per, DirEntry{});
    }
}

uint16_t Directory::add(const std::string& long_name, const DirEntry& e, Record& made) {
    std::vector<DirEntry> run;
    for (const LongNameEntry& l : long_entries(long_name, name_checksum(e.name))) {
        DirEntry d;
        std::memcpy(&d, &l, sizeof d);
        run.push_back(d);
    }
    run.push_back(e);
    uint32_t at;
    if (uint16_t err = room(uint32_t(run.size()), at)) return err;
    if (uint16_t err = write(at, run.data(), uint32_t(run.size()))) return err;
    made = Record{};
    made.long_name = long_name;
    made.short_name = short_name_of(e);
    made.raw = e;
    made.first_slot = at;
    made.slot = at + uint32_t(run.size()) - 1;
    return 0;
}

uint16_t slot_offset(Volume& v, uint32_t dir, uint32_t slot, uint64_t& off) {
    if (dir == 0 && v.type() != Type::fat32) {
        if (slot >= v.root_entries()) return err::GENERAL_FAILURE;
        off = v.root_offset() + uint64_t(slot) * sizeof(DirEntry);
        return 0;
    }
    uint32_t per = v.cluster_bytes() / sizeof(DirEntry), c;
    if (uint16_t e = v.walk(dir == 0 ? v.root_cluster() : dir, slot / per, c)) return e;
    off = v.cluster_offset(c) + uint64_t(slot % per) * sizeof(DirEntry);
    return 0;
}

}  // namespace fat
