/*
 * Reads, gathers and edits jansson values through borrowed handles. A path is cut at each slash
 * and resolved one component at a time, and setting a string resolves its path the same way before
 * it chooses between editing a node and adding a member. Gathering members walks nested objects
 * with a stack of its own and charges a budget, which a caller can carry over into further calls.
 */
#include "link/json/JsonHelpers.h"

#include <cstdlib>
#include <vector>

#include <boost/algorithm/string/split.hpp>

#include "link/http/Client.h"
#include "link/jboe/Decoder.h"

namespace {

// The number starts after the bracket and ends where its digits stop; with no digits it reads as
// 0. Base 0 honours prefixes, so "[0x10]" means 16 and "[010]" means 8.
long componentIndex(const std::string& component) {
    return std::strtol(component.c_str() + 1, nullptr, 0);
}

json_t* step(json_t* current, const std::string& component) {
    if (!component.empty() && component[0] == '[') {
        if (!json_is_array(current)) return nullptr;
        // A negative index becomes a huge unsigned one, so "[-1]" fails the size check and gives
        // null.
        auto index = static_cast<unsigned long>(componentIndex(component));
        return index < json_array_size(current) ? json_array_get(current, index) : nullptr;
    }
    if (!json_is_object(current)) return nullptr;
    if (!component.empty() && component[0] == '{') {
        long position = componentIndex(component);
        const char* key;
        json_t* member;
        // Counts down to the wanted member: "{2}" passes two members and returns the third.
        json_object_foreach(current, key, member) {
            if (position-- == 0) return member;
        }
        return nullptr;
    }
    const char* key;
    json_t* member;
    json_object_foreach(current, key, member) {
        if (component == key) return member;
    }
    return nullptr;
}

bool validUtf8(const std::string& text) {
    // jansson refuses invalid UTF-8 itself; asking it keeps one definition of "valid".
    json_t* probe = json_stringn(text.data(), text.size());
    if (!probe) return false;
    json_decref(probe);
    return true;
}

} // namespace

void jsonDumpToString(json_t* value, std::string& out) {
    out.clear();
    if (!json_is_object(value) && !json_is_array(value)) return;
    char* text = json_dumps(value, 0);
    if (!text) return;
    out = text;
    // Freed with whatever allocator jansson is set up to use at this moment.
    json_malloc_t mallocFn;
    json_free_t freeFn;
    json_get_alloc_funcs(&mallocFn, &freeFn);
    freeFn(text);
}

JsonCollectLimit jsonCollectDefaultLimit() {
    return {jboe::Decoder::maxValues, jboe::Client::replyLimit};
}

bool jsonCollectMembers(std::map<std::string, json_t*>& out, json_t* value, JsonCollectLimit& limit) {
    if (!json_is_object(value)) return true;
    // The objects being walked and the member each is at; a loop, so that no nesting a caller
    // builds can exhaust the stack.
    struct Open {
        json_t* object;
        void* member;
    };
    std::vector<Open> open{{value, json_object_iter(value)}};
    while (!open.empty()) {
        Open& top = open.back();
        // A finished object is dropped and the walk resumes in its parent, whose iterator already
        // stands past the member that was entered.
        if (!top.member) {
            open.pop_back();
            continue;
        }
        if (limit.members == 0) return false;
        std::string key(json_object_iter_key(top.member), json_object_iter_key_len(top.member));
        json_t* member = json_object_iter_value(top.member);
        // The position found here also serves as the insertion hint. For {"a":{"b":1},"b":2}
        // walked in that order, three members and two name bytes are charged, and "b" ends up as
        // 2.
        auto found = out.lower_bound(key);
        if (found == out.end() || found->first != key) {
            // Tested before the member is charged, so a refused name leaves members above 0, which
            // tells this stop from the other one.
            if (key.size() > limit.keyBytes) return false;
            limit.keyBytes -= key.size();
            found = out.emplace_hint(found, std::move(key), member);
        }
        // Must come before the push_back below, which may move the vector's elements and leave top
        // dangling.
        top.member = json_object_iter_next(top.object, top.member);
        --limit.members;
        found->second = member;
        if (json_is_object(member)) open.push_back({member, json_object_iter(member)});
    }
    return true;
}

bool jsonCollectMembers(std::map<std::string, json_t*>& out, json_t* value) {
    JsonCollectLimit limit = jsonCollectDefaultLimit();
    return jsonCollectMembers(out, value, limit);
}

std::string jsonStringValue(json_t* value) {
    if (!json_is_string(value)) return {};
    return std::string(json_string_value(value), json_string_length(value));
}

json_t* jsonGetAtPath(const std::string& path, json_t* root) {
    std::vector<std::string> components;
    boost::split(components, path, [](char c) { return c == '/'; });
    json_t* current = root;
    for (const auto& component : components) {
        if (!current) break;
        current = step(current, component);
    }
    return current;
}

json_t* jsonSetStringAtPath(const std::string& path, const std::string& text, json_t* root) {
    json_t* node = jsonGetAtPath(path, root);
    if (json_is_string(node)) {
        // Invalid text leaves the old string in place, and the node is returned all the same.
        if (validUtf8(text)) json_string_setn(node, text.data(), text.size());
        return node;
    }
    // A node of another kind is returned unchanged.
    if (node) return node;
    if (!json_is_object(root)) return nullptr;
    json_t* added = json_stringn(text.data(), text.size());
    if (!added) return nullptr;
    // json_object_set_new takes the reference and releases it itself when it refuses the key.
    if (json_object_set_new(root, path.c_str(), added) != 0) return nullptr;
    return added;
}
