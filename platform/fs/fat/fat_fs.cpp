// A disk image drive's FAT file system.
#include "fs/fat/fat_fs.h"
#include <cstring>
#include "fs/dos_names.h"
#include "fs/fat/long_names.h"
#include "fs/sharing.h"

namespace fat {

namespace {

// Only the three stamps change in f; dot_entries relies on this when it stamps entries its caller
// has already filled.
void take_stamps(const DirEntry& e, FsEntry& f) {
    f.created = stamp_time_of(e, Stamp::created);
    f.accessed = stamp_time_of(e, Stamp::accessed);
    f.written = stamp_time_of(e, Stamp::written);
}

// Both names are blank padded to the 11 bytes of an entry's name field, so they can be compared
// with the raw bytes on disk and can also go through set_name.
const char DOT[] = ".          ", DOTDOT[] = "..         ";

// A name's first byte E5h is stored as 05h: E5h marks a deleted entry.
void set_name(DirEntry& e, const std::string& name11) {
    std::memcpy(e.name, name11.data(), 11);
    if (uint8_t(e.name[0]) == DELETED) e.name[0] = char(KANJI_E5);
}

}  // namespace

// Nearly every operation starts here, directly or through usable(). An empty drive gives NOT_READY
// before anything is dropped, so if the same device object comes back with the same layout,
// entries found earlier are still good.
uint16_t FatFs::mounted() {
    std::shared_ptr<BlockDevice> dev = medium_->current();
    if (!dev) return err::NOT_READY;
    if (vol_ && dev == device_) {
        std::vector<uint8_t> boot(512);
        // The boot sector is read again on each call, since a medium can be formatted anew while
        // the device object stays the same.
        if (uint16_t e = vol_->read(0, boot.data(), boot.size(), SYSTEM)) return e;
        if (vol_->same_layout(boot)) return 0;
    }
    // Another medium, or the same one laid out anew.
    nodes_.clear();
    // The old volume goes before the new mount is tried. When that fails vol_ stays empty, and the
    // next call tries again instead of working with a stale volume.
    device_.reset();
    vol_.reset();
    std::shared_ptr<Volume> v;
    if (uint16_t e = Volume::mount(dev, drive_, sink_, v)) return e;
    device_ = std::move(dev);
    vol_ = std::move(v);
    // A new number makes every FsEntry found on an earlier mount stale: usable() compares it with
    // the number in the entry's place. Without it an old folder and slot would be looked up on the
    // wrong volume.
    ++mount_;
    return 0;
}

// An entry from an earlier mount gives FILE_NOT_FOUND. Success also means that vol_ is set, which
// the callers use without a check of their own.
uint16_t FatFs::usable(const FsEntry& e) {
    if (uint16_t r = mounted()) return r;
    return place_of(e).mount == mount_ ? 0 : err::FILE_NOT_FOUND;
}

// A change of a folder's entries (a directory area, ROOT, as INT 24h names it).
uint16_t FatFs::writable() { return vol_->check_writable(ROOT); }

// Builds the entry handed to callers from a directory record. Its place ties it to the present
// mount, so it must be made while the volume the record was read from is mounted.
FsEntry FatFs::entry_of(const Record& r, uint32_t dir) const {
    FsEntry f;
    // An entry without a long name goes by its short name in long-name services too.
    f.long_name = r.long_name.empty() ? r.short_name : r.long_name;
    f.short_name = r.short_name;
    f.attrs = r.raw.attrs & 0x3F;
    f.size = f.is_dir() ? 0 : r.raw.size;
    take_stamps(r.raw, f);
    auto p = std::make_shared<FatPlace>();
    p->mount = mount_;
    p->dir = dir;
    p->slot = r.slot;
    p->first_slot = r.first_slot;
    p->cluster = r.cluster(*vol_);
    // The raw bytes are kept, with a leading 05h as stored, because stored_entry and record_of
    // compare them with raw entries.
    p->name11.assign(r.raw.name, 11);
    f.place = std::move(p);
    return f;
}

// The root has no directory entry of its own, so one is made up: a folder stamped with the zero
// DOS time. Its place has the root flag, which makes folder_of give 0, and methods that need a
// real entry refuse it.
uint16_t FatFs::root(FsEntry& out) {
    if (uint16_t e = mounted()) return e;
    out = FsEntry{};
    out.attrs = attr::DIRECTORY;
    out.created = out.accessed = out.written = unix_time(DosStamp{});
    auto p = std::make_shared<FatPlace>();
    p->mount = mount_;
    p->root = true;
    out.place = std::move(p);
    return 0;
}

uint16_t FatFs::list(const FsEntry& dir, std::vector<FsEntry>& out, const Wanted& wanted) {
    out.clear();
    if (uint16_t e = usable(dir)) return e;
    Directory d;
    if (uint16_t e = load(folder_of(dir), d)) return e;
    for (const Record& r : d.contents().entries) {
        FsEntry e = entry_of(r, folder_of(dir));
        // An empty filter lets every entry through; otherwise it sees both names and either may
        // match.
        if (!wanted || wanted(e.long_name, e.short_name)) out.push_back(std::move(e));
    }
    return 0;
}

// DOS finds a folder's own "." and ".." entries, stamped when it was made
// (the ".." of a folder in the root too, where the root has none).
uint16_t FatFs::dot_entries(const FsEntry& dir, FsEntry& dot, FsEntry& dotdot) {
    if (uint16_t e = usable(dir)) return e;
    if (place_of(dir).root) return 0;
    Directory d;
    if (uint16_t e = load(folder_of(dir), d)) return e;
    Directory::Contents c = d.contents();
    if (c.has_dot) take_stamps(c.dot.raw, dot);
    if (c.has_dotdot) take_stamps(c.dotdot.raw, dotdot);
    return 0;
}

// A name that is not there is no error: the result is 0 with found false, and out is left alone.
// Long names are tried over the whole folder before any short name, so an entry whose long name
// matches wins over an earlier one whose short name does.
uint16_t FatFs::lookup(const FsEntry& dir, const std::string& name, bool short_only, FsEntry& out, bool& found) {
    found = false;
    if (uint16_t e = usable(dir)) return e;
    Directory d;
    if (uint16_t e = load(folder_of(dir), d)) return e;
    // hit points into this copy, so it must live until entry_of has used the record.
    std::vector<Record> all = d.contents().entries;
    const Record* hit = nullptr;
    if (!short_only)
        for (const Record& r : all)
            if (!hit && !r.long_name.empty() && dosname::same_nocase(r.long_name, name)) hit = &r;
    for (const Record& r : all)
        if (!hit && dosname::same_nocase(r.short_name, name)) hit = &r;
    if (hit) out = entry_of(*hit, folder_of(dir));
    found = hit != nullptr;
    return 0;
}

// Reads one slot instead of the whole folder. Comparing the name catches a slot that was deleted
// or given to another file since the entry was found; off is where the caller may write the entry
// back.
uint16_t FatFs::stored_entry(const FatPlace& p, DirEntry& d, uint64_t& off) {
    if (uint16_t e = slot_offset(*vol_, p.dir, p.slot, off)) return e;
    if (uint16_t e = vol_->read(off, &d, sizeof d, p.dir ? DATA : ROOT)) return e;
    return std::memcmp(d.name, p.name11.data(), 11) == 0 ? 0 : err::FILE_NOT_FOUND;
}

bool FatFs::still_there(const FsEntry& e) {
    if (usable(e)) return false;
    const FatPlace& p = place_of(e);
    if (p.root) return true;
    uint64_t off;
    DirEntry d;
    return stored_entry(p, d, off) == 0;
}

// Two folders are the same when they start at the same cluster, wherever their entries were found.
// A file is known by folder and slot instead, since empty files all have first cluster 0 and would
// look alike.
bool FatFs::same(const FsEntry& a, const FsEntry& b) {
    const FatPlace &p = place_of(a), &q = place_of(b);
    if (p.mount != q.mount) return false;
    if (p.root || q.root) return p.root && q.root;
    if (a.is_dir() && b.is_dir()) return p.cluster == q.cluster;
    return p.dir == q.dir && p.slot == q.slot;
}

// The ".." entry is the second one in a folder, slot 1. The high half of the cluster number counts
// only on FAT32. A parent given as the FAT32 root's real cluster becomes 0, the one form in which
// this class knows the root.
uint16_t FatFs::parent_of(uint32_t dir, uint32_t& parent) {
    uint64_t off;
    DirEntry d;
    if (uint16_t e = slot_offset(*vol_, dir, 1, off)) return e;
    if (uint16_t e = vol_->read(off, &d, sizeof d, DATA)) return e;
    if (std::memcmp(d.name, DOTDOT, 11) != 0) return err::GENERAL_FAILURE;
    parent = d.cluster_low | (vol_->type() == Type::fat32 ? uint32_t(d.cluster_high) << 16 : 0);
    if (parent == vol_->root_cluster()) parent = 0;
    return 0;
}

// A folder counts as containing itself, which is what lets rename refuse a move into the same
// folder. With A at cluster 5 and B inside it at cluster 9, contains(A, B) starts at 9, reads 5
// from B's ".." and finds its target.
bool FatFs::contains(const FsEntry& dir, const FsEntry& e) {
    if (usable(dir) || usable(e)) return false;
    uint32_t target = folder_of(dir);
    if (target == 0) return true;
    const FatPlace& p = place_of(e);
    // A file starts from the folder that holds it, a folder from its own cluster.
    uint32_t at = p.root ? 0 : e.is_dir() ? p.cluster : p.dir;
    // Up through the ".." entries; no more steps than there are clusters.
    for (uint32_t steps = 0; at != 0 && steps <= vol_->cluster_count(); ++steps) {
        if (at == target) return true;
        if (parent_of(at, at)) return false;
    }
    return false;
}

std::shared_ptr<FatNode> FatFs::open_node(const FatPlace& p) {
    auto it = nodes_.find({p.dir, p.slot});
    // The map holds weak pointers, so a node whose files are all closed gives null here even while
    // its key remains.
    return it == nodes_.end() ? nullptr : it->second.lock();
}

// All opens of one file must share one node: sharing checks read its list of opens, and size and
// first cluster are kept in its copy of the entry. raw is used only when a new node is made.
std::shared_ptr<FatNode> FatFs::node_of(const FatPlace& p, const DirEntry& raw) {
    if (std::shared_ptr<FatNode> n = open_node(p)) return n;
    // Nodes whose files were all closed go, now and then.
    if (nodes_.size() >= 256)
        for (auto it = nodes_.begin(); it != nodes_.end();) it = it->second.expired() ? nodes_.erase(it) : std::next(it);
    auto n = std::make_shared<FatNode>();
    n->volume = vol_;
    n->dir = p.dir;
    n->slot = p.slot;
    n->entry = raw;
    nodes_[{p.dir, p.slot}] = n;
    return n;
}

// The folder is loaded afresh, and slot and raw name must both match, so an entry deleted or
// replaced meanwhile is not acted on. The loaded d goes back to the caller, which removes the
// record through it.
uint16_t FatFs::record_of(const FsEntry& e, Directory& d, Record& r) {
    const FatPlace& p = place_of(e);
    if (p.root) return err::ACCESS_DENIED;
    if (uint16_t err = load(p.dir, d)) return err;
    for (const Record& x : d.contents().entries) {
        if (x.slot == p.slot && std::memcmp(x.raw.name, p.name11.data(), 11) == 0) {
            r = x;
            return 0;
        }
    }
    return e.is_dir() ? err::PATH_NOT_FOUND : err::FILE_NOT_FOUND;
}

// A name that fits 8.3 and is free is used in upper case: "README.TXT" becomes "README  TXT" with
// no long name, while "readme.txt" gets the same 11 bytes and needs_long, to keep its case. If
// that form is taken, a numbered alias follows. except is the slot whose name does not count as
// taken; UINT32_MAX is passed for none. An empty result means no tail was free.
std::string FatFs::short_for(const Directory& d, const std::string& name, bool& needs_long, uint32_t except) {
    std::set<std::string> taken = d.short_names(except);
    if (dosname::fits_short(name)) {
        std::string s = dosname::upper(name), n11 = dosname::fcb_form(s);
        if (!taken.count(n11)) {
            needs_long = s != name;
            return n11;
        }
    }
    // The numbered alias DOS makes: the first free tail from ~1 on.
    needs_long = true;
    std::string base, ext;
    dosname::alias_basis(name, base, ext);
    for (unsigned n = 1; n < 1000000; ++n) {
        std::string n11 = dosname::fcb_form(dosname::numbered_alias(base, ext, n));
        if (!taken.count(n11)) return n11;
    }
    return "";
}

DirEntry FatFs::new_entry(const std::string& name11, uint8_t attrs) {
    // Zeroed first, so a new entry has size 0 and first cluster 0, the state of a file without
    // clusters.
    DirEntry e{};
    set_name(e, name11);
    e.attrs = attrs;
    DosStamp now = dos_now(clock_);
    e.created_time = now.time;
    e.created_date = now.date;
    e.accessed_date = now.date;
    set_written(e, now);
    return e;
}

namespace {

void set_cluster(DirEntry& e, const Volume& v, uint32_t c) {
    // Cluster 12345h is stored as 2345h in the low half and 1h in the high half; on FAT12 and
    // FAT16 the high half is written as 0.
    e.cluster_low = uint16_t(c);
    e.cluster_high = v.type() == Type::fat32 ? uint16_t(c >> 16) : 0;
}

}  // namespace

// The checks run from entry to attributes, chain and sharing, and all come before truncation, so a
// refused open leaves the file as it was.
uint16_t FatFs::open(const FsEntry& file, const OpenRequest& rq, bool truncate, int drive,
                     std::shared_ptr<OpenFile>& out) {
    if (uint16_t e = usable(file)) return e;
    const FatPlace& p = place_of(file);
    if (p.root || file.is_dir()) return err::ACCESS_DENIED;
    // If the file is open already, its node's entry is used, not the disk's, which may lag behind.
    std::shared_ptr<FatNode> node = open_node(p);
    if (!node) {
        uint64_t off;
        DirEntry raw;
        if (uint16_t e = stored_entry(p, raw, off)) return e;
        node = node_of(p, raw);
    }
    // Truncating changes the file even when the mode asks for reading only, so it needs the same
    // right as writing.
    bool write = mode_writes(rq.mode) || truncate;
    if (write && (node->entry.attrs & attr::READ_ONLY)) return err::ACCESS_DENIED;
    // A chain that loops, leaves the volume or is too short for the size is
    // damaged: the file is refused rather than read wrongly.
    std::vector<uint32_t> chain;
    if (uint16_t e = vol_->chain(node->first_cluster(), chain)) return e;
    // With 2048-byte clusters a size of 5000 needs three: two give only 4096 and the file is
    // refused. A chain longer than needed passes, and an empty file with no chain passes as 0
    // against 0.
    if (uint64_t(chain.size()) * vol_->cluster_bytes() < node->entry.size) return err::GENERAL_FAILURE;
    std::vector<uint8_t> modes;
    for (const FatFile* f : node->opens) modes.push_back(f->mode());
    if (!sharing_allows(modes, rq.mode)) return err::SHARING;
    if (truncate) {
        if (uint16_t e = writable()) return e;
        // The entry lets go of the clusters before they are freed.
        uint32_t first = node->first_cluster();
        node->set_first_cluster(0);
        node->entry.size = 0;
        set_written(node->entry, dos_now(clock_));
        node->dirty = node->stamp_fixed = false;
        if (uint16_t e = node->store()) return e;
        if (first) vol_->free_chain(first);
    }
    out = std::make_shared<FatFile>(node, drive, clock_, rq.mode, rq.commit_each_write);
    return 0;
}

// The shared first half of create and make_directory. out.dir stays loaded, and the caller must
// add the entry through it, since the name was chosen against its contents.
uint16_t FatFs::new_name(const FsEntry& dir, const std::string& name, NewName& out) {
    if (uint16_t e = usable(dir)) return e;
    if (uint16_t e = writable()) return e;
    out.folder = folder_of(dir);
    if (uint16_t e = load(out.folder, out.dir)) return e;
    bool needs_long;
    out.name11 = short_for(out.dir, name, needs_long, UINT32_MAX);
    if (out.name11.empty()) return err::ACCESS_DENIED;
    out.long_name = needs_long ? name : "";
    return 0;
}

uint16_t FatFs::create(const FsEntry& dir, const std::string& name, const OpenRequest& rq, int drive, FsEntry& made,
                       std::shared_ptr<OpenFile>& out) {
    NewName n;
    if (uint16_t e = new_name(dir, name, n)) return e;
    // Callers can set only these three bits; a new file gets the archive bit in any case.
    uint8_t attrs = uint8_t((rq.attrs & (attr::READ_ONLY | attr::HIDDEN | attr::SYSTEM)) | attr::ARCHIVE);
    Record r;
    if (uint16_t e = n.dir.add(n.long_name, new_entry(n.name11, attrs), r)) return e;
    made = entry_of(r, n.folder);
    // The file is opened directly, without open()'s read-only check, so a file created read-only
    // can still be written through this first handle.
    out = std::make_shared<FatFile>(node_of(place_of(made), r.raw), drive, clock_, rq.mode, rq.commit_each_write);
    return 0;
}

uint16_t FatFs::make_directory(const FsEntry& dir, const std::string& name) {
    NewName n;
    if (uint16_t e = new_name(dir, name, n)) return e;
    std::vector<uint32_t> got;
    // The cluster must be zeroed: a name starting with 00h ends a folder, so everything after the
    // two dot entries reads as empty.
    if (uint16_t e = vol_->allocate(0, 1, got, true)) return e;
    if (got.empty()) return err::ACCESS_DENIED;   // the disk is full
    DirEntry dots[2] = {new_entry(DOT, attr::DIRECTORY), new_entry(DOTDOT, attr::DIRECTORY)};
    set_cluster(dots[0], *vol_, got[0]);
    // A parent that is the root is stored as 0, on FAT32 too; parent_of turns that and the real
    // root cluster into the same 0.
    set_cluster(dots[1], *vol_, n.folder);
    DirEntry e = new_entry(n.name11, attr::DIRECTORY);
    set_cluster(e, *vol_, got[0]);
    Record r;
    // The cluster is filled before the folder's entry points to it, so the entry never leads to
    // unfinished contents. If either step fails the cluster is given back.
    uint16_t error = vol_->write(vol_->cluster_offset(got[0]), dots, sizeof dots, DATA);
    if (!error) error = n.dir.add(n.long_name, e, r);
    if (error) vol_->free_chain(got[0]);
    return error;
}

uint16_t FatFs::remove_directory(const FsEntry& e) {
    if (uint16_t r = usable(e)) return r;
    if (uint16_t r = writable()) return r;
    Directory sub, d;
    Record rec;
    if (uint16_t r = load(folder_of(e), sub)) return r;
    // The dot entries are kept apart from this list, so a folder that holds nothing else counts as
    // empty. The root is refused by record_of below.
    if (!sub.contents().entries.empty()) return err::ACCESS_DENIED;
    if (uint16_t r = record_of(e, d, rec)) return r;
    // The entry goes before its clusters are freed: a failure in between leaves clusters marked as
    // used, not an entry leading to clusters that another file may get.
    if (uint16_t r = d.remove(rec)) return r;
    vol_->free_chain(rec.cluster(*vol_));
    return 0;
}

uint16_t FatFs::remove_file(const FsEntry& e) {
    if (uint16_t r = usable(e)) return r;
    if (uint16_t r = writable()) return r;
    Directory d;
    Record rec;
    if (uint16_t r = record_of(e, d, rec)) return r;
    if (rec.raw.attrs & attr::READ_ONLY) return err::ACCESS_DENIED;
    const FatPlace& p = place_of(e);
    std::shared_ptr<FatNode> node = open_node(p);
    if (uint16_t r = d.remove(rec)) return r;
    // An open file keeps its clusters until its last close.
    if (node) {
        node->deleted = true;
        // The slot is free now and may go to a new file, which must not find the deleted file's
        // node under the same key.
        nodes_.erase({p.dir, p.slot});
    } else if (uint32_t c = rec.cluster(*vol_)) {
        vol_->free_chain(c);   // a damaged chain stays where it is
    }
    return 0;
}

// Adds a new entry and removes the old one, within a folder or between two, then brings a moved
// folder's ".." and an open file's node into line. The clusters themselves never move.
uint16_t FatFs::rename(const FsEntry& e, const FsEntry& to_dir, const std::string& name) {
    if (uint16_t r = usable(e)) return r;
    if (uint16_t r = usable(to_dir)) return r;
    if (uint16_t r = writable()) return r;
    if (e.is_dir() && contains(e, to_dir)) return err::ACCESS_DENIED;   // never into itself
    const FatPlace& p = place_of(e);
    uint32_t from = p.dir, to = folder_of(to_dir);
    Directory src, other;
    Record old, made;
    if (uint16_t r = record_of(e, src, old)) return r;
    // Within one folder both steps must work on the same loaded Directory, so that the removal
    // knows of the entry just added.
    Directory* dst = &src;
    if (to != from) {
        if (uint16_t r = load(to, other)) return r;
        dst = &other;
    }
    bool needs_long;
    // In the same folder the entry's own short name does not count as taken, so changing only the
    // case of a name does not force a numbered alias.
    std::string n11 = short_for(*dst, name, needs_long, to == from ? old.slot : UINT32_MAX);
    if (n11.empty()) return err::ACCESS_DENIED;
    // A copy of the raw entry carries cluster, size, stamps and attributes over; only the name
    // changes.
    DirEntry moved = old.raw;
    set_name(moved, n11);
    // The new entry is there before the old one goes.
    if (uint16_t r = dst->add(needs_long ? name : "", moved, made)) return r;
    if (uint16_t r = src.remove(old)) return r;
    if (e.is_dir() && to != from) {
        // The folder's ".." leads to its new parent.
        uint64_t off;
        DirEntry dotdot;
        uint32_t c = old.cluster(*vol_);
        // ".." is the second entry, 32 bytes into the folder's first cluster. If it cannot be read
        // or has another name, nothing is written there and the rename still succeeds.
        if (vol_->valid_cluster(c) && vol_->read(off = vol_->cluster_offset(c) + sizeof(DirEntry), &dotdot,
                                                 sizeof dotdot, DATA) == 0 &&
            std::memcmp(dotdot.name, DOTDOT, 11) == 0) {
            set_cluster(dotdot, *vol_, to);
            if (uint16_t r = vol_->write(off, &dotdot, sizeof dotdot, DATA)) return r;
        }
    }
    // An open file's node must follow the entry, or its next store would go to the old slot. Only
    // the name is copied into it, since its size and stamps may be newer than the disk's.
    if (std::shared_ptr<FatNode> node = open_node(p)) {
        nodes_.erase({from, old.slot});
        node->dir = to;
        node->slot = made.slot;
        std::memcpy(node->entry.name, moved.name, 11);
        nodes_[{to, made.slot}] = node;
    }
    return 0;
}

// An open file's entry has to be changed in its node: a change made on disk alone would be lost
// when the node next stores its own copy.
uint16_t FatFs::update(const FsEntry& e, const std::function<void(DirEntry&)>& change) {
    if (uint16_t r = usable(e)) return r;
    if (uint16_t r = writable()) return r;
    const FatPlace& p = place_of(e);
    if (p.root) return err::ACCESS_DENIED;
    if (std::shared_ptr<FatNode> node = open_node(p)) {
        change(node->entry);
        return node->store();
    }
    uint64_t off;
    DirEntry d;
    if (uint16_t r = stored_entry(p, d, off)) return r;
    change(d);
    return vol_->write(off, &d, sizeof d, p.dir ? DATA : ROOT);
}

uint16_t FatFs::set_attributes(const FsEntry& e, uint8_t bits) {
    return update(e, [bits](DirEntry& d) {
        // Whether the entry is a folder or a label is taken from the entry itself, so no caller
        // can turn a file into a folder by its attributes.
        d.attrs = uint8_t((d.attrs & (attr::DIRECTORY | attr::LABEL)) | (bits & attr::STORED));
    });
}

uint16_t FatFs::set_stamp(const FsEntry& e, Stamp which, DosStamp s) {
    return update(e, [which, s](DirEntry& d) { set_stamp_of(d, which, s); });
}

uint16_t FatFs::space(Space& out) {
    if (uint16_t e = mounted()) return e;
    uint32_t n;
    // Counted from the FAT itself, not taken from FSInfo, so each call reads the table through.
    if (uint16_t e = vol_->free_clusters(n)) return e;
    out = Space{};
    out.bytes_per_sector = vol_->bytes_per_sector();
    out.sectors_per_cluster = vol_->sectors_per_cluster();
    // Widened before multiplying: 200000 clusters of 32768 bytes are 6553600000 bytes, more than
    // 32 bits hold.
    out.free_bytes = uint64_t(n) * vol_->cluster_bytes();
    out.total_bytes = uint64_t(vol_->cluster_count()) * vol_->cluster_bytes();
    return 0;
}

// The label comes from the root folder's label entry, not from the boot sector. A volume without
// one gives an empty string and success.
uint16_t FatFs::label(std::string& out) {
    out.clear();
    if (uint16_t e = mounted()) return e;
    Directory d;
    if (uint16_t e = load(0, d)) return e;
    Directory::Contents c = d.contents();
    if (!c.has_label) return 0;
    out.assign(c.label.raw.name, 11);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return 0;
}

// mounted() is asked first because vol_ may be empty; any failure to mount gives "FAT".
std::string FatFs::type_name() { return mounted() == 0 && vol_->type() == Type::fat32 ? "FAT32" : "FAT"; }

}  // namespace fat
