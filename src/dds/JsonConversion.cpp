#include "dds/JsonConversion.h"

#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>

#include "dds/DDSException.h"
#include "link/json/JsonHelpers.h"
#include "link/json/JsonTextScan.h"

namespace {

// The deepest JSON nesting converted; a deeper text is refused rather than parsed or walked.
constexpr std::size_t kMaxJsonDepth = 512;

struct JsonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};

// The parser builds its whole tree before anything can count it, so the text is counted first:
// its values against what the reply has left, its strings in bytes, since the tree holds each.
void countBeforeParsing(const std::string& text, ConversionBudget& budget) {
    const JsonTextCounts counts = scanJsonText(text, kMaxJsonDepth, budget.valuesLeft());
    if (counts.tooDeep) throw DDSException("The JSON value is nested too deeply");
    if (counts.tooMany) budget.spendValues(counts.values);
    budget.spendBytes(counts.stringBytes);
}

std::unique_ptr<json_t, JsonRelease> parse(const std::string& text) {
    json_error_t error;
    std::unique_ptr<json_t, JsonRelease> root(json_loads(text.c_str(), 0, &error));
    if (root) return root;
    // The parser gives up without a reason where an allocation failed inside it.
    if (json_error_code(&error) == json_error_out_of_memory || error.text[0] == '\0') throw std::bad_alloc();
    throw DDSException(std::string("The JSON value does not parse: ") + error.text);
}

// One conversion of a parsed text. An object's members are gathered once, with those of every
// object nested in it; what each value converts to, in values and in bytes of strings and names,
// is worked out once from them, so the whole result is counted before any of it is built, however
// many times flattening repeats a value.
class Conversion {
public:
    explicit Conversion(ConversionBudget& budget) : budget_(budget) {}

    jboe::Object convert(json_t* root) {
        const Size size = sizeOf(root);
        budget_.spendValues(size.values);
        budget_.spendBytes(size.bytes);
        return build(root);
    }

private:
    using Members = std::map<std::string, json_t*>;

    // Counts that stop just past their bound, which is all a refusal needs to know.
    struct Size {
        std::size_t values = 1;
        std::size_t bytes = 0;

        static constexpr std::size_t kOverValues = ConversionBudget::maxValues + 1;
        static constexpr std::size_t kOverBytes = ConversionBudget::maxBytes + 1;
        void add(std::size_t moreValues, std::size_t moreBytes) {
            values = std::min(kOverValues, values + moreValues);
            bytes = std::min(kOverBytes, bytes + std::min(kOverBytes, moreBytes));
        }
        bool over() const { return values == kOverValues || bytes == kOverBytes; }
    };

    const Members& membersOf(json_t* object) {
        if (const auto found = members_.find(object); found != members_.end()) return found->second;
        Members members;
        budget_.collectMembers(members, object);
        return members_.emplace(object, std::move(members)).first->second;
    }

    // The depth of this walk is that of the text, which the scan has bounded.
    Size sizeOf(json_t* value) {
        if (json_is_string(value)) return {1, json_string_length(value)};
        if (!json_is_object(value) && !json_is_array(value)) return {};
        if (const auto found = sizes_.find(value); found != sizes_.end()) return found->second;
        Size size;
        if (json_is_object(value)) {
            for (const auto& [name, member] : membersOf(value)) {
                const Size memberSize = sizeOf(member);
                size.add(memberSize.values, name.size());
                size.add(0, memberSize.bytes);
                if (size.over()) break;
            }
        } else {
            const std::size_t count = json_array_size(value);
            for (std::size_t i = 0; i < count && !size.over(); ++i) {
                const Size element = sizeOf(json_array_get(value, i));
                size.add(element.values, element.bytes);
            }
        }
        sizes_.emplace(value, size);
        return size;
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
    std::unordered_map<json_t*, Size> sizes_;
};

} // namespace

jboe::Object jsonToJboeObject(const std::string& text, ConversionBudget& budget) {
    countBeforeParsing(text, budget);
    const std::unique_ptr<json_t, JsonRelease> root = parse(text);
    return Conversion(budget).convert(root.get());
}
