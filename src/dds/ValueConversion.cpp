#include "dds/ValueConversion.h"

#include <jansson.h>
#include <zstd.h>

#include <iomanip>
#include <map>
#include <memory>
#include <sstream>

#include "dds/DDSException.h"
#include "link/device/PathHelpers.h"
#include "link/json/JsonHelpers.h"

namespace {

using topic::ConfigurationType;
using topic::ConfigurationValue;

constexpr unsigned long long kMaxContentSize = 64ull << 20;
// The deepest JSON nesting converted; a deeper text is refused rather than walked.
constexpr int kMaxJsonDepth = 512;

struct JsonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};

jboe::Object fromJson(json_t* value, int depth) {
    if (depth > kMaxJsonDepth) throw DDSException("The JSON value is nested too deeply");
    switch (json_typeof(value)) {
    case JSON_OBJECT: {
        // Members of nested objects are entered at this level too, the last one of a name winning.
        std::map<std::string, json_t*> members;
        jsonCollectMembers(members, value);
        jboe::Object out;
        out.setType(jboe::ObjectType::object);
        for (const auto& [name, member] : members)
            out[name] = fromJson(member, depth + 1);
        return out;
    }
    case JSON_ARRAY: {
        jboe::Object out;
        out.resize(0);
        const std::size_t count = json_array_size(value);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = fromJson(json_array_get(value, i), depth + 1);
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

jboe::Object parseJson(const std::string& text) {
    json_error_t error;
    std::unique_ptr<json_t, JsonRelease> root(json_loads(text.c_str(), 0, &error));
    if (!root) throw DDSException(std::string("The JSON value does not parse: ") + error.text);
    return fromJson(root.get(), 0);
}

jboe::Object sequenceOf(const std::string& text) {
    jboe::Object out;
    out.resize(0);
    for (const std::string& piece : splitAtChar(text, ','))
        out[out.size()] = jboe::Object(piece);
    return out;
}

DDSTypeException typeError(ConfigurationType kind) {
    return DDSTypeException(std::string("Expected ") +
                            topic::configurationTypeName(ConfigurationType::ConfigurationTypeString) +
                            " but got " + topic::configurationTypeName(kind));
}

jboe::Object fromText(ConfigurationType kind, const std::string& text) {
    switch (kind) {
    case ConfigurationType::ConfigurationTypeSequence:
        return sequenceOf(text);
    case ConfigurationType::ConfigurationTypeString:
        return jboe::Object(text);
    case ConfigurationType::ConfigurationTypeJson:
        return parseJson(text);
    default:
        throw typeError(kind);
    }
}

} // namespace

std::string textForm(const jboe::Object& value) {
    if (value.type() == jboe::ObjectType::string) return value.asStringRef();
    std::ostringstream out;
    out << std::fixed << std::setprecision(15) << value;
    return out.str();
}

ConfigurationValue toConfigurationValue(const jboe::Object& value) {
    ConfigurationValue out;
    switch (value.type()) {
    case jboe::ObjectType::undefined:
        out.stringValue(std::string());
        break;
    case jboe::ObjectType::integer:
        out.intValue(value.asInt64());
        break;
    case jboe::ObjectType::boolean:
        out.boolValue(value.asBool());
        break;
    case jboe::ObjectType::real:
        out.floatValue(value.asReal());
        break;
    case jboe::ObjectType::string:
        out.stringValue(value.asStringRef());
        break;
    case jboe::ObjectType::array:
        out.sequenceValue(textForm(value));
        break;
    case jboe::ObjectType::object:
        out.jsonValue(textForm(value));
        break;
    }
    return out;
}

std::string decompressZstd(const std::vector<std::uint8_t>& payload) {
    const unsigned long long size = ZSTD_getFrameContentSize(payload.data(), payload.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN) throw DDSException("The compressed value does not state its size");
    if (size == ZSTD_CONTENTSIZE_ERROR) throw DDSException("The compressed value is not a Zstandard frame");
    if (size > kMaxContentSize) throw DDSException("The compressed value is larger than 64 MiB");
    if (size == 0) return {};
    std::string content(static_cast<std::size_t>(size), '\0');
    const std::size_t written =
        ZSTD_decompress(content.data(), content.size(), payload.data(), payload.size());
    if (ZSTD_isError(written) || written != size)
        throw DDSException("The compressed value does not decompress");
    return content;
}

jboe::Object toJboeObject(const ConfigurationValue& value) {
    const ConfigurationType kind = value.kind();
    if (!value.hasBranch()) throw typeError(kind);
    switch (kind) {
    case ConfigurationType::ConfigurationTypeBool:
        return jboe::Object(value.boolValue());
    case ConfigurationType::ConfigurationTypeInt:
        return jboe::Object(value.intValue());
    case ConfigurationType::ConfigurationTypeFloat:
        return jboe::Object(value.floatValue());
    case ConfigurationType::ConfigurationTypeSequence:
    case ConfigurationType::ConfigurationTypeString:
    case ConfigurationType::ConfigurationTypeJson:
        return fromText(kind, value.text());
    case ConfigurationType::ConfigurationTypeZstd: {
        const topic::CompressedData& compressed = value.compressedValue();
        std::string content = decompressZstd(compressed.data);
        // The text ends at its first zero byte, as a C string would.
        content.resize(std::min(content.size(), content.find('\0')));
        return fromText(compressed.uncompressedType, content);
    }
    case ConfigurationType::ConfigurationTypeError: {
        const topic::Error& error = value.errorValue();
        if (error.errorCode != 0) throw DDSRemoteException(error.errorMessage, error.errorCode);
        throw DDSException("Fatal Error in extract");
    }
    default:
        throw typeError(kind);
    }
}
