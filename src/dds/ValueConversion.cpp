/*
 * Converts object values to configuration values and back. On the way back toJboeObject chooses by
 * kind: scalars are built directly, text kinds go through fromText, and a Zstandard payload is
 * unpacked first and then treated by its inner kind. One ConversionBudget is passed down the whole
 * path and charged for the sizes a payload implies before the costly work on it, so an oversized
 * reply is refused early.
 */
#include "dds/ValueConversion.h"

#include <zstd.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "dds/DDSException.h"
#include "dds/JsonConversion.h"
#include "link/device/PathHelpers.h"

namespace {

using topic::ConfigurationType;
using topic::ConfigurationValue;

constexpr unsigned long long kMaxContentSize = ConversionBudget::maxBytes;

jboe::Object sequenceOf(const std::string& text, ConversionBudget& budget) {
    // The array and one string per piece, and the bytes of the pieces, counted before the text is split.
    const auto commas = static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
    // For "a,b,c" the two commas give 4 values (the array and three strings) and 5 - 2 = 3 bytes.
    // An empty text still costs 2 values.
    budget.spendValues(2 + commas);
    budget.spendBytes(text.size() - commas);
    jboe::Object out;
    out.resize(0);
    for (const std::string& piece : splitAtChar(text, ','))
        out[out.size()] = jboe::Object(piece);
    return out;
}

// The expected type named in the message is String whatever the caller could have accepted; only
// the kind received varies.
DDSTypeException typeError(ConfigurationType kind) {
    return DDSTypeException(std::string("Expected ") +
                            topic::configurationTypeName(ConfigurationType::ConfigurationTypeString) +
                            " but got " + topic::configurationTypeName(kind));
}

// Serves both plain values and unpacked content. Zstd is not among its cases, so compressed
// content that claims to be compressed again ends in the type error instead of recursing.
jboe::Object fromText(ConfigurationType kind, const std::string& text, ConversionBudget& budget) {
    switch (kind) {
    case ConfigurationType::ConfigurationTypeSequence:
        return sequenceOf(text, budget);
    case ConfigurationType::ConfigurationTypeString:
        budget.spendValues(1);
        budget.spendBytes(text.size());
        return jboe::Object(text);
    case ConfigurationType::ConfigurationTypeJson:
        return jsonToJboeObject(text, budget);
    default:
        throw typeError(kind);
    }
}

} // namespace

std::string textForm(const jboe::Object& value) {
    if (value.type() == jboe::ObjectType::string) return value.asStringRef();
    std::ostringstream out;
    // Fixed notation with 15 digits drops very small reals: 1e-20 is written as zeros only. From
    // toConfigurationValue this concerns reals inside arrays and objects, as a lone real travels
    // as a Float.
    out << std::fixed << std::setprecision(15) << value;
    return out.str();
}

// The round trip does not keep every type: an undefined value comes back as an empty string, and
// the elements of an array come back as strings, because sequenceOf makes a string of each piece.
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

std::size_t zstdContentSize(const std::vector<std::uint8_t>& payload) {
    const unsigned long long size = ZSTD_getFrameContentSize(payload.data(), payload.size());
    // Zstandard reports unknown and error as the two highest values of the unsigned type, so both
    // must be tested before the size bound, or they would be reported as too large.
    if (size == ZSTD_CONTENTSIZE_UNKNOWN) throw DDSException("The compressed value does not state its size");
    if (size == ZSTD_CONTENTSIZE_ERROR) throw DDSException("The compressed value is not a Zstandard frame");
    if (size > kMaxContentSize) throw DDSException("The compressed value is larger than 64 MiB");
    return static_cast<std::size_t>(size);
}

std::string decompressZstd(const std::vector<std::uint8_t>& payload) {
    const std::size_t size = zstdContentSize(payload);
    // A frame stating zero bytes gives an empty string without being decompressed.
    if (size == 0) return {};
    // Decompressing into a buffer of the stated size bounds the output whatever the frame holds.
    std::string content(size, '\0');
    const std::size_t written =
        ZSTD_decompress(content.data(), content.size(), payload.data(), payload.size());
    // Content shorter than the stated size is refused too; otherwise the zero bytes the buffer was
    // filled with would pass as content.
    if (ZSTD_isError(written) || written != size)
        throw DDSException("The compressed value does not decompress");
    return content;
}

void raiseNodeError(const topic::Error& error, const std::string& withoutCode) {
    if (error.errorCode != 0) throw DDSRemoteException(error.errorMessage, error.errorCode);
    throw DDSException(withoutCode);
}

jboe::Object toJboeObject(const ConfigurationValue& value) {
    // A fresh budget for this value alone; values of one reply must use the other overload to be
    // counted together.
    ConversionBudget budget;
    return toJboeObject(value, budget);
}

jboe::Object toJboeObject(const ConfigurationValue& value, ConversionBudget& budget) {
    const ConfigurationType kind = value.kind();
    // Checked before the switch, since the cases read the branch that the kind names.
    if (!value.hasBranch()) throw typeError(kind);
    switch (kind) {
    case ConfigurationType::ConfigurationTypeBool:
        budget.spendValues(1);
        return jboe::Object(value.boolValue());
    case ConfigurationType::ConfigurationTypeInt:
        budget.spendValues(1);
        return jboe::Object(value.intValue());
    case ConfigurationType::ConfigurationTypeFloat:
        budget.spendValues(1);
        return jboe::Object(value.floatValue());
    case ConfigurationType::ConfigurationTypeSequence:
    case ConfigurationType::ConfigurationTypeString:
    case ConfigurationType::ConfigurationTypeJson:
        return fromText(kind, value.text(), budget);
    case ConfigurationType::ConfigurationTypeZstd: {
        const topic::CompressedData& compressed = value.compressedValue();
        // The content counts as the size its frame states, before anything is allocated for it.
        budget.spendBytes(zstdContentSize(compressed.data));
        // Without a zero byte find gives npos, the largest size, and min keeps the full length.
        // With "ab", a zero byte and "cd", the length 5 becomes 2.
        std::string content = decompressZstd(compressed.data);
        // The text ends at its first zero byte, as a C string would.
        content.resize(std::min(content.size(), content.find('\0')));
        // Other inner kinds are charged again by fromText on top of the frame's size: the sequence
        // "a,b" costs 3 bytes for the frame and 2 for its pieces.
        if (compressed.uncompressedType != ConfigurationType::ConfigurationTypeString)
            return fromText(compressed.uncompressedType, content, budget);
        // The content becomes the string itself, already counted.
        budget.spendValues(1);
        return jboe::Object(std::move(content));
    }
    case ConfigurationType::ConfigurationTypeError:
        // raiseNodeError never returns, so control cannot fall into the default case.
        raiseNodeError(value.errorValue(), "Fatal Error in extract");
    default:
        throw typeError(kind);
    }
}
