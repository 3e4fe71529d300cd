// Host folders as DOS sees them: the entries a drive may reach, each with
// its long and short name, listed in a stable order.
#pragma once
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>
#include "fs/folder/host_root.h"

struct HostEntry {
    std::string host;         // its name in the host folder
    std::string long_name;    // its DOS long name; empty when the host name cannot be one, or is
                              // one an entry before it has, letter case ignored
    std::string short_name;   // its 8.3 name, unique in the folder
    bool is_dir = false;
    bool is_link = false;     // a symbolic link (to something inside the drive)
    const std::string& dos_name() const { return long_name.empty() ? short_name : long_name; }
};

class HostFolders {
public:
    // How a folder's links are followed: the node a host path from the
    // drive's folder leads to (null: none), as HostRoot::resolve() finds it.
    using Walk = std::function<std::shared_ptr<const HostNode>(const std::string& path)>;

    // The entries of a folder just walked to, sorted by name ignoring case.
    // Left out: "." and "..", entries that are neither files nor folders,
    // symbolic links that lead outside the drive's folder or nowhere, and
    // names of devices (which DOS could not reach). Empty when it is no
    // folder.
    const std::vector<HostEntry>& list(const HostNode& dir, const Walk& walk);
    // The entry a DOS name denotes, letter case ignored: the exact host
    // name, else a long name, else a short name. With short_only the name is
    // an 8.3 name and only short names count.
    bool lookup(const HostNode& dir, const Walk& walk, const std::string& name, bool short_only, HostEntry& out);
    // keldo changed the folder: list it again next time. Host changes are
    // seen through the folder's change and modification times.
    void changed(const HostNode& dir);

private:
    enum class Kind : char { gone, file, dir, link };
    struct Raw {
        std::string name;
        Kind kind;
    };
    struct Folder {
        bool valid = false;
        timespec mtime{}, ctime{};
        std::vector<Raw> raw;             // as the host lists it
        std::vector<Kind> links;          // what each link of raw leads to, when last looked
        std::vector<HostEntry> entries;
        std::map<std::string, std::string> shorts;   // short name by host name, kept across changes
    };
    bool read(Folder& f, const HostNode& dir);
    std::vector<Kind> follow_links(const Folder& f, const HostNode& dir, const Walk& walk);
    void rebuild(Folder& f);

    std::map<std::pair<dev_t, ino_t>, Folder> folders_;
};
