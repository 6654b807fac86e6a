#include "dds/JsonConversion.h"

#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "dds/DDSException.h"
#include "link/json/JsonHelpers.h"

namespace {

// The deepest JSON nesting converted; a deeper text is refused rather than walked.
constexpr int kMaxJsonDepth = 512;

struct JsonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};

void checkDepth(int depth) {
    if (depth > kMaxJsonDepth) throw DDSException("The JSON value is nested too deeply");
}

// One conversion of a parsed text. An object's gathered members are those of every object nested
// in it, so each object's are worked out once, from its own members and those of its nested
// objects, and so is the count of values each value converts to; building then only copies.
class Conversion {
public:
    explicit Conversion(ConversionBudget& budget) : budget_(budget) {}

    jboe::Object convert(json_t* root) {
        budget_.spendValues(count(root, 0));
        return build(root);
    }

private:
    using Members = std::map<std::string, json_t*>;
    static constexpr std::size_t kOver = ConversionBudget::maxValues + 1;

    const Members& membersOf(json_t* object, int depth) {
        checkDepth(depth);
        if (const auto found = members_.find(object); found != members_.end()) return found->second;
        Members members;
        const char* key;
        json_t* member;
        json_object_foreach(object, key, member) {
            budget_.spendGathered(1);
            members[key] = member;
            if (!json_is_object(member)) continue;
            const Members& nested = membersOf(member, depth + 1);
            budget_.spendGathered(nested.size());
            for (const auto& [name, value] : nested)
                members[name] = value;
        }
        return members_.emplace(object, std::move(members)).first->second;
    }

    // Values the value converts to, itself included; kOver stands for any count above the bound.
    std::size_t count(json_t* value, int depth) {
        checkDepth(depth);
        if (const auto found = counts_.find(value); found != counts_.end()) return found->second;
        std::size_t total = 1;
        const auto add = [&total](std::size_t more) { total = std::min(kOver, total + more); };
        if (json_is_object(value)) {
            for (const auto& [name, member] : membersOf(value, depth)) {
                add(count(member, depth + 1));
                if (total == kOver) break;
            }
        } else if (json_is_array(value)) {
            const std::size_t size = json_array_size(value);
            for (std::size_t i = 0; i < size && total < kOver; ++i)
                add(count(json_array_get(value, i), depth + 1));
        }
        counts_.emplace(value, total);
        return total;
    }

    jboe::Object build(json_t* value) const {
        switch (json_typeof(value)) {
        case JSON_OBJECT: {
            jboe::Object out;
            out.setType(jboe::ObjectType::object);
            for (const auto& [name, member] : members_.at(value))
                out[name] = build(member);
            return out;
        }
        case JSON_ARRAY: {
            jboe::Object out;
            out.resize(0);
            const std::size_t size = json_array_size(value);
            for (std::size_t i = 0; i < size; ++i)
                out[i] = build(json_array_get(value, i));
            return out;
        }
        case JSON_STRING:
            return jboe::Object(std::string(json_string_value(value), json_string_length(value)));
        case JSON_INTEGER:
            return jboe::Object(static_cast<std::int64_t>(json_integer_value(value)));
        case JSON_REAL:
            return jboe::Object(json_real_value(value));
        case JSON_TRUE:
            return jboe::Object(true);
        case JSON_FALSE:
            return jboe::Object(false);
        case JSON_NULL:
            return jboe::Object();
        }
        std::string text;
        jsonDumpToString(value, text);
        return jboe::Object(text);
    }

    ConversionBudget& budget_;
    std::unordered_map<json_t*, Members> members_;
    std::unordered_map<json_t*, std::size_t> counts_;
};

} // namespace

jboe::Object jsonToJboeObject(const std::string& text, ConversionBudget& budget) {
    json_error_t error;
    std::unique_ptr<json_t, JsonRelease> root(json_loads(text.c_str(), 0, &error));
    if (!root) throw DDSException(std::string("The JSON value does not parse: ") + error.text);
    return Conversion(budget).convert(root.get());
}
