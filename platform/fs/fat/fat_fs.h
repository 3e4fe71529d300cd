// A disk image drive's file system: the FAT12, FAT16 or FAT32 volume on
// the medium in the drive, behind the file-system interface. The volume is
// mounted again whenever another medium is in the drive or its boot sector
// has changed; files opened before keep the volume they were opened on.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include "fs/fat/block_device.h"
#include "fs/fat/fat_dir.h"
#include "fs/fat/fat_file.h"
#include "fs/file_system.h"

class Clock;

namespace fat {

class FatFs : public FileSystem {
public:
    FatFs(std::shared_ptr<Medium> medium, int drive, CriticalError* sink, const Clock& clock)
        : medium_(std::move(medium)), drive_(drive), sink_(sink), clock_(clock) {}

    uint16_t root(FsEntry& out) override;
    uint16_t list(const FsEntry& dir, std::vector<FsEntry>& out, const Wanted& wanted) override;
    uint16_t dot_entries(const FsEntry& dir, FsEntry& dot, FsEntry& dotdot) override;
    uint16_t lookup(const FsEntry& dir, const std::string& name, bool short_only, FsEntry& out,
                    bool& found) override;
    bool still_there(const FsEntry& e) override;
    bool same(const FsEntry& a, const FsEntry& b) override;
    bool contains(const FsEntry& dir, const FsEntry& e) override;

    uint16_t open(const FsEntry& file, const OpenRequest& rq, bool truncate, int drive,
                  std::shared_ptr<OpenFile>& out) override;
    uint16_t create(const FsEntry& dir, const std::string& name, const OpenRequest& rq, int drive, FsEntry& made,
                    std::shared_ptr<OpenFile>& out) override;
    uint16_t make_directory(const FsEntry& dir, const std::string& name) override;
    uint16_t remove_directory(const FsEntry& e) override;
    uint16_t remove_file(const FsEntry& e) override;
    uint16_t rename(const FsEntry& e, const FsEntry& to_dir, const std::string& name) override;
    uint16_t set_attributes(const FsEntry& e, uint8_t bits) override;
    uint16_t set_stamp(const FsEntry& e, Stamp which, DosStamp s) override;

    uint16_t space(Space& out) override;
    uint16_t label(std::string& out) override;
    std::string type_name() override;

private:
    // Where an entry lies: the mount it was found on, its folder (0: the
    // root) and its slots there, and the folder it is when it is one.
    struct FatPlace : Place {
        uint64_t mount = 0;
        bool root = false;
        uint32_t dir = 0, slot = 0, first_slot = 0;
        uint32_t cluster = 0;     // its first cluster
        std::string name11;       // its short name as the entry holds it
    };
    static const FatPlace& place_of(const FsEntry& e) { return static_cast<const FatPlace&>(*e.place); }
    // The folder an entry is (0: the root).
    static uint32_t folder_of(const FsEntry& e) { return place_of(e).root ? 0 : place_of(e).cluster; }

    // The volume of the medium in the drive, mounted when it is new.
    uint16_t mounted();
    // The volume, and the mount an entry comes from is the present one.
    uint16_t usable(const FsEntry& e);
    uint16_t writable();
    FsEntry entry_of(const Record& r, uint32_t dir) const;
    uint16_t load(uint32_t dir, Directory& d) { return d.load(*vol_, dir); }
    // The record an entry's place holds, read again.
    uint16_t record_of(const FsEntry& e, Directory& d, Record& r);
    // The directory entry at p's slot, and where it lies; FILE_NOT_FOUND
    // when the slot holds another name by now.
    uint16_t stored_entry(const FatPlace& p, DirEntry& d, uint64_t& off);
    // The 11-byte short name a new entry gets in d, and whether it needs a
    // long name too (one that is not its short name in upper case).
    std::string short_for(const Directory& d, const std::string& name, bool& needs_long, uint32_t except);
    DirEntry new_entry(const std::string& name11, uint8_t attrs);
    // The folder a new entry goes into, read, and the names it gets there.
    struct NewName {
        uint32_t folder = 0;
        Directory dir;
        std::string name11, long_name;   // long_name empty: the short name says all
    };
    uint16_t new_name(const FsEntry& dir, const std::string& name, NewName& out);
    // The open node of an entry, or a new one.
    std::shared_ptr<FatNode> node_of(const FatPlace& p, const DirEntry& raw);
    std::shared_ptr<FatNode> open_node(const FatPlace& p);
    // Changes an entry, through its open node when it has one.
    uint16_t update(const FsEntry& e, const std::function<void(DirEntry&)>& change);
    uint16_t parent_of(uint32_t dir, uint32_t& parent);

    std::shared_ptr<Medium> medium_;
    int drive_;
    CriticalError* sink_;
    const Clock& clock_;
    std::shared_ptr<BlockDevice> device_;
    std::shared_ptr<Volume> vol_;
    uint64_t mount_ = 0;
    std::map<std::pair<uint32_t, uint32_t>, std::weak_ptr<FatNode>> nodes_;   // by folder and slot
};

}  // namespace fat
