// A folder drive's file system: a host folder behind the file-system
// interface. Everything on the drive is reached through its HostRoot; the
// attributes and stamps DOS knows live in the host files' own times and
// extended attributes (attributes.h).
#pragma once
#include <memory>
#include "fs/file_system.h"
#include "fs/folder/host_dir.h"
#include "fs/folder/host_file.h"
#include "fs/folder/host_root.h"

class Clock;

class FolderFs : public FileSystem {
public:
    // What all folder drives share: the listings with their short names, and
    // the identities of host files (one host file has one, whichever drive
    // reaches it).
    struct Shared {
        HostFolders folders;
        OpenFiles files;
    };
    FolderFs(HostRoot root, std::shared_ptr<Shared> shared, const Clock& clock)
        : root_(std::move(root)), shared_(std::move(shared)), clock_(clock) {}

    uint16_t root(FsEntry& out) override;
    uint16_t list(const FsEntry& dir, std::vector<FsEntry>& out) override;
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
    uint16_t label(std::string& out) override {
        out.clear();   // a folder has none of its own: the drive's --label gives it
        return 0;
    }
    std::string type_name() override { return "FAT"; }
    std::string host_path(const FsEntry& e) override;

    const HostRoot& host() const { return root_; }
    // From now on the drive shows bytes free and takes no more new data
    // than that (--free).
    void fix_free(uint64_t bytes) { fixed_free_ = std::make_shared<FixedFree>(bytes); }

private:
    // Where an entry lies: its folder's host path and its host name there.
    struct HostPlace : Place {
        std::string dir, host;
        bool is_link = false;
        std::string path() const { return join(dir, host); }
    };
    static const HostPlace& place_of(const FsEntry& e) { return static_cast<const HostPlace&>(*e.place); }
    FsEntry entry_of(const HostEntry& h, const std::string& dir, const HostNode& n) const;
    int resolve(const FsEntry& e, HostNode& n, bool follow_last = true) const {
        return root_.resolve(place_of(e).path(), n, follow_last);
    }

    HostRoot root_;
    std::shared_ptr<Shared> shared_;
    const Clock& clock_;
    std::shared_ptr<FixedFree> fixed_free_;   // shared with the drive's open files
};
