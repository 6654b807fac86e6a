#pragma once
// The tree of small GET replies kept by the transport, keyed by the components of request paths.
// A node holds the raw body of the reply stored for the path ending at it.
#include <map>
#include <string>
#include <vector>

#include "link/jboe/Object.h"

namespace jboe {

class CacheNode {
public:
    // Components of a path: runs of "/" separate them and never form empty ones, except that a path
    // ending in "/" addresses the child "" of its last named component.
    static std::vector<std::string> components(const std::string& path);

    // Sets the body at the path (creating the nodes on the way) and drops everything below it.
    void store(const std::string& path, const std::string& body);
    // Decodes the body stored at the path into target; false, target untouched, when no reply was
    // stored exactly there.
    bool lookup(const std::string& path, Object& target) const;
    // Removes the path's node with its subtree; "*" stands for every child where no child has that name.
    void invalidate(const std::string& path);
    void clear();

    bool empty() const { return !stored_ && children_.empty(); }

private:
    void invalidate(const std::vector<std::string>& parts, std::size_t index);

    std::string body_;
    // A node may exist only on the way to deeper entries; only a stored node answers a lookup.
    bool stored_ = false;
    std::map<std::string, CacheNode> children_;
};

} // namespace jboe
