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
#include "fs/folder/walks.h"

class Clock;

class FolderFs : public FileSystem {
public:
    // What all folder drives share: the listings with their short names,
    // the identities of host files (one host file has one, whichever drive
    // reaches it), and what the DOS call under way has walked to.
    struct Shared {
        HostFolders folders;
        OpenFiles files;
        std::shared_ptr<Walks> walks = std::make_shared<Walks>();
    };
    FolderFs(HostRoot root, std::shared_ptr<Shared> shared, const Clock& clock)
        : root_(std::move(root)), shared_(std::move(shared)), clock_(clock) {}

    uint16_t root(FsEntry& out) override;
    uint16_t root_place(FsEntry& out) override;
    uint16_t list(const FsEntry& dir, std::vector<FsEntry>& out, const Wanted& wanted) override;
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
    FsEntry entry_of(const HostEntry& h, const std::string& dir, const WalkedNode& n) const;
    // The host object a path from the drive's folder leads to, walked once
    // in a DOS call (walks.h); null when it leads nowhere.
    using Node = std::shared_ptr<const WalkedNode>;
    Node walk(const std::string& path, bool follow_last = true) const;
    Node walk(const FsEntry& e, bool follow_last = true) const { return walk(place_of(e).path(), follow_last); }
    Node walk_in(const HostNode& dir, const std::string& name) const;
    // The same when it is a folder.
    Node walk_folder(const std::string& path) const;
    HostFolders::Walk walker() const;
    static uint8_t attributes_of(const WalkedNode& n);
    static time_t created_of(const WalkedNode& n);
    // keldo-pc changed something on the host: walks are made afresh.
    void changed() const { shared_->walks->changed(); }

    HostRoot root_;
    std::shared_ptr<Shared> shared_;
    const Clock& clock_;
    std::shared_ptr<FixedFree> fixed_free_;   // shared with the drive's open files
};
