// Open host files: each system file table entry holds its own host
// descriptor; what the entries of one host file share (its identity, its
// stamp, the sharing modes it is open with) lives in one node.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include "fs/file_system.h"
#include "fs/folder/attributes.h"
#include "fs/folder/fixed_free.h"
#include "fs/folder/walks.h"

class HostFile;

struct FileNode {
    uint16_t id = 0;             // the file's identity, shown as its start cluster
    DosStamp stamp;              // its last-write stamp as DOS knows it
    bool dirty = false;          // written since the stamp was set
    bool stamp_fixed = false;    // a program set the stamp: closing keeps it
    uint8_t attrs = 0;
    std::vector<const HostFile*> opens;
};

// The identities of host files. An identity stays with its file for the
// run while the file exists; only when all of them are given out does the
// file unused longest lose its own, and never a file that is open (the
// system file table shows the identities of open files).
class OpenFiles {
public:
    // The node of a host file, shared by every open of it. A new node takes
    // its stamp from the host's modification time.
    std::shared_ptr<FileNode> node(const struct stat& st, uint8_t attrs);
    // The file was deleted: a later file on the same inode is another file.
    // An open file keeps its identity until its last close.
    void forget(dev_t dev, ino_t ino);

    static constexpr uint16_t FIRST = 2, LAST = 0xFFEF;   // the cluster numbers of a FAT

private:
    using Key = std::pair<dev_t, ino_t>;
    struct Record {
        uint16_t id = 0;
        std::weak_ptr<FileNode> node;
        std::list<Key>::iterator use;   // its place in uses_
    };
    uint16_t allocate();
    void touch(Record& r, const Key& key);

    std::map<Key, Record> records_;
    std::list<Key> uses_;   // files by last use, the oldest first
    std::vector<std::pair<uint16_t, std::weak_ptr<FileNode>>> held_;   // deleted while open
    std::vector<uint16_t> free_;
    uint32_t next_ = FIRST;   // identities from here on were never given out
};

class HostFile : public OpenFile {
public:
    // mode: the open mode byte (access in bits 0-2, sharing in bits 4-6);
    // free: the drive's fixed free figure, which its writes use up (none:
    // the host's disk tells); walks: told when the file changes.
    HostFile(int fd, std::shared_ptr<FileNode> node, int drive, const std::string& short_name, const Clock& clock,
             uint8_t mode, bool commit_each_write, std::shared_ptr<FixedFree> free, std::shared_ptr<Walks> walks);
    ~HostFile() override;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    uint16_t device_info() const override;
    IoResult read_at(uint32_t pos, uint8_t* buf, uint32_t n) override;
    IoResult write(Dos& dos, Cpu& c, uint32_t pos, const uint8_t* buf, uint32_t n) override;
    uint32_t size() const override;
    void commit() override;
    uint16_t start_cluster() const override { return node_->id; }
    uint16_t time_word() const override { return node_->stamp.time; }
    uint16_t date_word() const override { return node_->stamp.date; }
    uint8_t attributes() const override { return node_->attrs; }
    std::string fcb_name() const override { return fcb_; }
    time_t stamp(Stamp which) const override;
    uint16_t set_stamp(Stamp which, DosStamp s) override;
    Identity identity() const override;
    uint8_t current_attributes() const override;

    int fd() const { return fd_; }
    uint8_t mode() const { return mode_; }
    FileNode& node() { return *node_; }

private:
    uint64_t resize(uint64_t from, uint64_t to) { return free_ ? free_->resize(from, to) : to; }

    int fd_;
    std::shared_ptr<FileNode> node_;
    int drive_;
    std::string fcb_;
    const Clock& clock_;
    uint8_t mode_;
    bool commit_each_write_;
    std::shared_ptr<FixedFree> free_;
    std::shared_ptr<Walks> walks_;
    bool written_ = false;
};

// Whether the sharing modes of the opens of a file allow one more open in mode.
bool sharing_allows(const FileNode& n, uint8_t mode);
