// Host folders as DOS sees them: the entries a drive may reach, each with
// its long and short name, listed in a stable order.
#pragma once
#include <ctime>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct HostEntry {
    std::string host;         // its name in the host folder
    std::string long_name;    // its DOS long name; empty when the host name cannot be one
    std::string short_name;   // its 8.3 name, unique in the folder
    std::string real;         // its host path, symbolic links resolved
    bool is_dir = false;
    const std::string& dos_name() const { return long_name.empty() ? short_name : long_name; }
};

// Whether a real host path lies in (or is) the folder root.
bool inside(const std::string& path, const std::string& root);
std::string join(const std::string& dir, const std::string& name);

class HostFolders {
public:
    // The entries of a folder (a real path inside root), sorted by name
    // ignoring case. Left out: "." and "..", entries that are neither files
    // nor folders, symbolic links that lead outside root or nowhere, and
    // names of devices (which DOS could not reach).
    const std::vector<HostEntry>& list(const std::string& dir, const std::string& root);
    // The entry a DOS name denotes, letter case ignored: the exact host
    // name, else a long name, else a short name. With short_only the name is
    // an 8.3 name and only short names count.
    bool lookup(const std::string& dir, const std::string& root, const std::string& name, bool short_only,
                HostEntry& out);
    // keldo changed the folder: list it again next time. Host changes are
    // seen through the folder's modification time.
    void changed(const std::string& dir);

private:
    struct Folder {
        bool valid = false;
        timespec mtime{};
        ino_t ino = 0;
        std::vector<HostEntry> entries;
        std::map<std::string, std::string> shorts;   // short name by host name, kept across changes
    };
    std::map<std::string, Folder> folders_;
};
