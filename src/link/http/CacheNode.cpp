/*
 * Keeps raw reply bodies in a tree and decodes them anew on each hit. Every operation first splits
 * its path with components, then walks one map level per component, so "/a//b" and "a/b" reach the
 * same node. A path without components is ignored, which leaves the root without a body.
 */
#include "link/http/CacheNode.h"

#include "link/jboe/Decoder.h"

namespace jboe {

std::vector<std::string> CacheNode::components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    for (;;) {
        while (i < path.size() && path[i] == '/')
            ++i;
        if (i == path.size()) break;
        const auto slash = path.find('/', i);
        parts.push_back(path.substr(i, slash == std::string::npos ? slash : slash - i));
        if (slash == std::string::npos) break;
        i = slash;
    }
    // "/a/" gives "a" and "", so it is kept apart from "/a"; "/" alone gives just "".
    if (!path.empty() && path.back() == '/') parts.emplace_back();
    return parts;
}

void CacheNode::store(const std::string& path, const std::string& body) {
    const auto parts = components(path);
    if (parts.empty()) return;
    CacheNode* node = this;
    for (const auto& part : parts)
        node = &node->children_[part];
    node->body_ = body;
    node->stored_ = true;
    // Entries below the path are dropped with the old body, so a later lookup there misses.
    node->children_.clear();
}

bool CacheNode::lookup(const std::string& path, Object& target) const {
    const auto parts = components(path);
    if (parts.empty()) return false;
    const CacheNode* node = this;
    for (const auto& part : parts) {
        const auto it = node->children_.find(part);
        if (it == node->children_.end()) return false;
        node = &it->second;
    }
    if (!node->stored_) return false;
    Decoder decoder;
    decoder.reset(target);
    decoder.feed(node->body_.data(), node->body_.size());
    return true;
}

void CacheNode::invalidate(const std::string& path) {
    const auto parts = components(path);
    if (!parts.empty()) invalidate(parts, 0);
}

void CacheNode::invalidate(const std::vector<std::string>& parts, std::size_t index) {
    const auto& name = parts[index];
    const auto it = children_.find(name);
    if (index + 1 == parts.size()) {
        // A child really named "*" is taken first, and then its siblings are kept.
        if (it != children_.end())
            children_.erase(it);
        else if (name == "*")
            children_.clear();
        return;
    }
    if (it != children_.end()) {
        it->second.invalidate(parts, index + 1);
    } else if (name == "*") {
        for (auto& [key, child] : children_)
            child.invalidate(parts, index + 1);
    }
}

void CacheNode::clear() {
    body_.clear();
    stored_ = false;
    children_.clear();
}

} // namespace jboe
