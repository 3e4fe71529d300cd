// What the walks of one DOS call reached.
#include "fs/folder/walks.h"

std::shared_ptr<const WalkedNode> Walks::keep(const Key& key, int error, WalkedNode&& n) {
    std::shared_ptr<const WalkedNode> node;
    if (!error) node = std::make_shared<const WalkedNode>(std::move(n));
    if (depth_ > 0) found_[key] = Found{node, error};
    return node;
}

std::shared_ptr<const WalkedNode> Walks::find(const HostRoot& root, const std::string& path, bool follow_last,
                                              int& error) {
    Key key{root.fd(), path, follow_last};
    auto it = found_.find(key);
    if (it == found_.end()) {
        // A walk that ended at the very path it was given, not at a link,
        // met no link: following the last one or not, it ends there.
        auto other = found_.find(Key{root.fd(), path, !follow_last});
        const WalkedNode* n = other != found_.end() ? other->second.node.get() : nullptr;
        if (n && n->path == path && !S_ISLNK(n->st.st_mode)) it = other;
    }
    if (it != found_.end()) {
        error = it->second.error;
        return it->second.node;
    }
    WalkedNode n;
    error = root.resolve(path, n, follow_last);
    return keep(key, error, std::move(n));
}

// An entry of a folder is the path of the folder and its name.
std::shared_ptr<const WalkedNode> Walks::find_in(const HostRoot& root, const HostNode& dir, const std::string& name) {
    Key key{root.fd(), join(dir.path, name), true};
    auto it = found_.find(key);
    if (it != found_.end()) return it->second.node;
    WalkedNode n;
    int error = root.resolve_in(dir, name, n);
    return keep(key, error, std::move(n));
}
