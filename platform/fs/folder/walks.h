// What the walks of one DOS call reached: every DOS call walks its host
// paths afresh, but each path once.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include "fs/folder/host_root.h"

// A host object a walk reached, with what has been read of it since.
struct WalkedNode : HostNode {
    mutable std::optional<uint8_t> attrs;     // its DOS attributes
    mutable std::optional<time_t> created;    // its creation stamp
    mutable bool created_stored = false;      // ...kept in its attribute
};

// keldo-pc walks a DOS path from the drive's folder at every use, so that a
// host change between two DOS calls (a folder renamed, a link replaced) is
// seen at the next one. Within one call a path is walked once: what it led
// to is kept until the call ends or keldo-pc itself changes something on
// the host, and nothing is kept outside a call.
class Walks {
public:
    // One DOS call, while it lasts (calls may nest).
    class Call {
    public:
        explicit Call(Walks& w) : w_(w) { ++w_.depth_; }
        ~Call() {
            if (--w_.depth_ == 0) w_.changed();
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        Walks& w_;
    };

    // What path leads to from root, as HostRoot::resolve() finds it: null,
    // with error set to its errno, when it leads nowhere.
    std::shared_ptr<const WalkedNode> find(const HostRoot& root, const std::string& path, bool follow_last,
                                           int& error);
    // The same for an entry of a folder found before in this call.
    std::shared_ptr<const WalkedNode> find_in(const HostRoot& root, const HostNode& dir, const std::string& name);
    // keldo-pc changed something on the host: nothing found before holds.
    void changed() { found_.clear(); }

private:
    struct Found {
        std::shared_ptr<const WalkedNode> node;
        int error = 0;
    };
    using Key = std::tuple<int, std::string, bool>;   // the root's descriptor, the path, follow_last
    std::shared_ptr<const WalkedNode> keep(const Key& key, int error, WalkedNode&& n);

    int depth_ = 0;
    std::map<Key, Found> found_;
};
