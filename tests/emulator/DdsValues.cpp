/*
 * Two independent conversions between object values and the DDS configuration values of an
 * emulated card. For a reply, the form is chosen by testing the value in order: a list of plain
 * strings, then any other list or object, then a long text, and the library's own conversion takes
 * what is left. For a written value, only Sequence text is parsed here, by peeling off brackets,
 * splitting at commas and guessing each element's type; other kinds go straight to the library's
 * conversion. No state is kept between calls.
 */
#include "emulator/DdsValues.h"

#include <jansson.h>
#include <zstd.h>

#include <cstdlib>
#include <memory>

#include "dds/ValueConversion.h"

namespace emulator {
namespace {

// The comparison is strict: a text of 1024 bytes goes out plain, one of 1025 compressed.
constexpr std::size_t kCompressAbove = 1024;

// The caller owns the returned reference. The recursion hands each child to its parent through the
// "_new" calls, which take over the child's reference, so releasing the root frees the whole tree.
json_t* toJson(const jboe::Object& value) {
    switch (value.type()) {
    case jboe::ObjectType::integer:
        return json_integer(value.asInt64());
    case jboe::ObjectType::boolean:
        return json_boolean(value.asBool());
    case jboe::ObjectType::real:
        return json_real(value.asReal());
    case jboe::ObjectType::string:
        return json_stringn(value.asStringRef().data(), value.asStringRef().size());
    case jboe::ObjectType::array: {
        json_t* out = json_array();
        for (std::size_t i = 0; i < value.size(); ++i)
            json_array_append_new(out, toJson(value.at(i)));
        return out;
    }
    case jboe::ObjectType::object: {
        json_t* out = json_object();
        for (auto it = value.membersBegin(); it != value.membersEnd(); ++it)
            json_object_set_new(out, it->first.c_str(), toJson(it->second));
        return out;
    }
    case jboe::ObjectType::undefined:
        break;
    }
    return json_null();
}

// Sequence text has no escaping, so an element with a comma would come back as two: ["a","b"] may
// travel as "a,b", but ["a,b","c"] has to be JSON. An empty list also fails here and goes out as
// the JSON text "[]".
bool isPlainStringList(const jboe::Object& value) {
    if (value.size() == 0) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const jboe::Object& element = value.at(i);
        if (element.type() != jboe::ObjectType::string ||
            element.asStringRef().find(',') != std::string::npos)
            return false;
    }
    return true;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The order of the tests decides the type. Quotes are looked at before digits, so "\"5\"" stays
// the text 5 while "5" becomes a number. The number must use up the whole text: "12a" and "1.5"
// stop early and stay texts.
jboe::Object sequenceElement(const std::string& text) {
    if (text == "true" || text == "false") return jboe::Object(text == "true");
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return jboe::Object(text.substr(1, text.size() - 2));
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // strtoll consumes nothing of an empty text and leaves end at its terminator, so without the
    // empty check "" would turn into the number 0.
    if (!text.empty() && *end == '\0') return jboe::Object(static_cast<std::int64_t>(number));
    return jboe::Object(text);
}

} // namespace

topic::ConfigurationValue ddsReplyValue(const jboe::Object& value) {
    topic::ConfigurationValue out;
    if (value.type() == jboe::ObjectType::array && isPlainStringList(value)) {
        std::string text;
        for (std::size_t i = 0; i < value.size(); ++i)
            text += (i == 0 ? "" : ",") + value.at(i).asStringRef();
        out.sequenceValue(text);
    } else if (value.type() == jboe::ObjectType::array || value.type() == jboe::ObjectType::object) {
        std::unique_ptr<json_t, void (*)(json_t*)> json(toJson(value), json_decref);
        // json_dumps allocates the text and leaves freeing it to the caller, hence the free once
        // the text has been handed over.
        char* text = json_dumps(json.get(), JSON_COMPACT);
        out.jsonValue(text ? text : "null");
        free(text);
    } else if (value.type() == jboe::ObjectType::string && value.asStringRef().size() > kCompressAbove) {
        const std::string& text = value.asStringRef();
        topic::CompressedData data;
        data.uncompressedType = topic::ConfigurationType::ConfigurationTypeString;
        // The buffer first gets the worst-case size for this input, then shrinks to the bytes the
        // compressor really wrote.
        data.data.resize(ZSTD_compressBound(text.size()));
        data.data.resize(ZSTD_compress(data.data.data(), data.data.size(), text.data(), text.size(), 3));
        out.compressedValue(std::move(data));
    } else {
        out = toConfigurationValue(value);
    }
    return out;
}

jboe::Object ddsWrittenValue(const topic::ConfigurationValue& value) {
    if (value.kind() != topic::ConfigurationType::ConfigurationTypeSequence) return toJboeObject(value);
    std::string text = trimmed(value.text());
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    jboe::Object out;
    out.resize(0);
    // Both "" and "[]" give an empty list here; the loop below would make one empty text of them.
    if (trimmed(text).empty()) return out;
    std::size_t start = 0;
    // "[1, 2]" arrives here as "1, 2": the comma at 1 yields "1", start moves to 2, and the rest "
    // 2" is trimmed to "2", the last element as no comma follows.
    for (;;) {
        const auto comma = text.find(',', start);
        out[out.size()] = sequenceElement(
            trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

} // namespace emulator
