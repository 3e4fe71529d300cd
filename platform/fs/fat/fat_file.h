// Open files of a FAT volume. What the opens of one file share (its
// directory entry with size, first cluster and stamps, the sharing modes it
// is open with) lives in one node; each system file table entry holds its
// own FatFile over that node.
#pragma once
#include <memory>
#include <vector>
#include "fs/fat/fat_volume.h"
#include "fs/file_system.h"

class Clock;

namespace fat {

class FatFile;

struct FatNode {
    std::shared_ptr<Volume> volume;
    uint32_t dir = 0, slot = 0;    // where its directory entry lies (renames move it)
    DirEntry entry{};              // the entry as DOS keeps it while the file is open
    bool dirty = false;            // written since the stamp was set
    bool stamp_fixed = false;      // a program set the stamp: closing keeps it
    bool deleted = false;          // its entry is gone: the last close frees the clusters
    std::vector<const FatFile*> opens;
    // The cluster the last access reached, by its index in the chain.
    uint32_t near_index = 0, near_cluster = 0;

    uint32_t first_cluster() const;
    void set_first_cluster(uint32_t c);
    // Writes the entry to its place on the disk.
    uint16_t store();
};

class FatFile : public OpenFile {
public:
    FatFile(std::shared_ptr<FatNode> node, int drive, const Clock& clock, uint8_t mode, bool commit_each_write);
    ~FatFile() override;
    FatFile(const FatFile&) = delete;
    FatFile& operator=(const FatFile&) = delete;

    uint16_t device_info() const override;
    IoResult read_at(uint32_t pos, uint8_t* buf, uint32_t n) override;
    IoResult write(Dos& dos, Cpu& c, uint32_t pos, const uint8_t* buf, uint32_t n) override;
    uint32_t size() const override { return node_->entry.size; }
    void commit() override;
    uint16_t start_cluster() const override { return uint16_t(node_->first_cluster()); }
    uint16_t time_word() const override { return node_->entry.written_time; }
    uint16_t date_word() const override { return node_->entry.written_date; }
    uint8_t attributes() const override { return node_->entry.attrs; }
    std::string fcb_name() const override;
    time_t stamp(Stamp which) const override;
    uint16_t set_stamp(Stamp which, DosStamp s) override;
    Identity identity() const override;

    uint8_t mode() const { return mode_; }

private:
    Volume& volume() const { return *node_->volume; }
    // The cluster with index i in the file's chain.
    uint16_t cluster_at(uint32_t i, uint32_t& c);
    // Gives the file clusters for its first `bytes` bytes; fewer when the
    // disk is full (have: the bytes the clusters then hold).
    uint16_t grow(uint64_t bytes, uint64_t& have);
    uint16_t zero(uint32_t from, uint32_t to);
    uint16_t set_size(uint32_t size);

    std::shared_ptr<FatNode> node_;
    int drive_;
    const Clock& clock_;
    uint8_t mode_;
    bool commit_each_write_;
    bool written_ = false;
};

// The stamps of a directory entry.
DosStamp written_stamp(const DirEntry& e);
void set_written(DirEntry& e, DosStamp s);
void set_stamp_of(DirEntry& e, Stamp which, DosStamp s);
// A stamp of the entry as a host time; one that is not a date (a tool
// left it 0) reads as the first DOS day.
time_t stamp_time_of(const DirEntry& e, Stamp which);

}  // namespace fat
