/*
 * Keeps a registry hive as a tree in memory and turns it into JSON text and back. Look-ups and
 * insertions fold a name to lower case for the map key, while the node or value keeps the spelling
 * it was given. On the way out nodeToJson builds one object per key and recurses into the subkeys;
 * on the way in the text is parsed first, then nodeFromJson rebuilds the nodes and folds their
 * names again. Both directions must agree on the member names and on the two forms of value data,
 * text and hex.
 */
#include "platform/RegistryTree.h"

#include <jansson.h>

#include <cctype>
#include <cstdlib>

namespace {
struct JsonDeleter {
    void operator()(json_t* value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

// The text form drops the final NUL and the loader adds one back, so only data with exactly one
// NUL, at its end, survives that trip. The bytes 61 62 00 qualify; 61 00 62 00 or a string without
// its NUL goes as hex.
bool isPlainText(const RegistryValue& value) {
    if (value.type != 1 && value.type != 2) return false; // REG_SZ, REG_EXPAND_SZ
    if (value.data.empty() || value.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < value.data.size(); ++i) {
        if (value.data[i] == 0) return false;
    }
    return true;
}

std::string toHex(const std::vector<BYTE>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Appends to `out` as it reads, so after a false return `out` may hold the bytes decoded before
// the bad digit. "1f" gives 31; an odd number of digits fails.
bool fromHex(const char* text, std::vector<BYTE>& out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (; text[0] != '\0'; text += 2) {
        if (text[1] == '\0') return false;
        const int hi = digit(text[0]);
        const int lo = digit(text[1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
    }
    return true;
}

// Returns a new reference that the caller owns. The `_new` calls take over the reference passed to
// them, so nothing built here is released by hand.
json_t* nodeToJson(const RegistryNode& node) {
    json_t* object = json_object();
    json_object_set_new(object, "name", json_string(node.name.c_str()));
    json_t* values = json_array();
    for (const auto& [folded, value] : node.values) {
        json_t* entry = json_object();
        json_object_set_new(entry, "name", json_string(value.name.c_str()));
        json_object_set_new(entry, "type", json_integer(value.type));
        if (isPlainText(value)) {
            const std::string text(value.data.begin(), value.data.end() - 1);
            json_t* string = json_string(text.c_str());
            // Text that is not valid UTF-8 goes as bytes, so nothing is lost.
            if (string != nullptr) {
                json_object_set_new(entry, "text", string);
            } else {
                json_object_set_new(entry, "hex", json_string(toHex(value.data).c_str()));
            }
        } else {
            json_object_set_new(entry, "hex", json_string(toHex(value.data).c_str()));
        }
        json_array_append_new(values, entry);
    }
    json_object_set_new(object, "values", values);
    json_t* keys = json_array();
    for (const auto& [folded, child] : node.keys)
        json_array_append_new(keys, nodeToJson(*child));
    json_object_set_new(object, "keys", keys);
    return object;
}

// Fills `node` as it goes and stops at the first malformed part, so after a false return the node
// is half built and must be dropped. The depth limit bounds the recursion on deeply nested input.
bool nodeFromJson(json_t* object, RegistryNode& node, int depth) {
    if (!json_is_object(object) || depth > 512) return false;
    const char* name = json_string_value(json_object_get(object, "name"));
    if (name == nullptr) return false;
    node.name = name;
    json_t* values = json_object_get(object, "values");
    json_t* keys = json_object_get(object, "keys");
    if (!json_is_array(values) || !json_is_array(keys)) return false;
    std::size_t i;
    json_t* entry;
    json_array_foreach(values, i, entry) {
        RegistryValue value;
        const char* valueName = json_string_value(json_object_get(entry, "name"));
        json_t* type = json_object_get(entry, "type");
        if (valueName == nullptr || !json_is_integer(type)) return false;
        value.name = valueName;
        value.type = static_cast<DWORD>(json_integer_value(type));
        if (const char* text = json_string_value(json_object_get(entry, "text"))) {
            // The extra 1 takes in the terminating NUL that nodeToJson cut off: "ab" becomes three
            // bytes.
            value.data.assign(text, text + std::char_traits<char>::length(text) + 1);
        } else if (const char* hex = json_string_value(json_object_get(entry, "hex"))) {
            if (!fromHex(hex, value.data)) return false;
        } else {
            return false;
        }
        // Names that differ only in case share one slot, so the later entry replaces the earlier
        // one.
        node.values[registryFold(value.name)] = std::move(value);
    }
    json_array_foreach(keys, i, entry) {
        auto child = std::make_unique<RegistryNode>();
        if (!nodeFromJson(entry, *child, depth + 1)) return false;
        node.keys[registryFold(child->name)] = std::move(child);
    }
    return true;
}
} // namespace

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which bytes of 128 and above would be where char is signed.
std::string registryFold(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

RegistryNode* RegistryNode::child(std::string_view childName) const {
    const auto it = keys.find(registryFold(childName));
    return it == keys.end() ? nullptr : it->second.get();
}

RegistryNode& RegistryNode::childOrNew(std::string_view childName, bool& created) {
    // Indexing the map adds an empty slot for an unknown name, so a null pointer here means the
    // key is new. An existing key keeps its first spelling.
    auto& slot = keys[registryFold(childName)];
    created = slot == nullptr;
    if (created) {
        slot = std::make_unique<RegistryNode>();
        slot->name = std::string(childName);
    }
    return *slot;
}

RegistryNode* RegistryNode::find(const std::vector<std::string>& path) const {
    // An empty path gives this node itself.
    const RegistryNode* node = this;
    for (const std::string& part : path) {
        node = node->child(part);
        if (node == nullptr) return nullptr;
    }
    return const_cast<RegistryNode*>(node);
}

std::string registryToJson(const RegistryNode& root) {
    Json json(nodeToJson(root));
    char* text = json_dumps(json.get(), JSON_INDENT(1) | JSON_PRESERVE_ORDER);
    std::string out = text != nullptr ? text : "";
    // json_dumps allocates the text with malloc by default, so it is given back with free; null is
    // fine there.
    std::free(text);
    return out + "\n";
}

std::optional<RegistryNode> registryFromJson(const std::string& text) {
    json_error_t error;
    Json json(json_loadb(text.data(), text.size(), 0, &error));
    RegistryNode root;
    if (json == nullptr || !nodeFromJson(json.get(), root, 0)) return std::nullopt;
    return root;
}
