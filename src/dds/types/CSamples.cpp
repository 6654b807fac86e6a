/*
 * Converts topic samples between the C++ value types and the generated C structs. On the way out,
 * COrvConfiguration and CMessage fill a struct: bounded strings are copied into fixed arrays,
 * sequences point into vectors the wrapper holds, and the texts of configuration values point into
 * the source value. On the way back, the fromC overloads copy the data into value types and pass
 * the bounded members through their setters, so an over-long one raises DDSException.
 */
#include "dds/types/CSamples.h"

#include <cstring>

namespace topic {
namespace {

// N counts the terminator, so at most N - 1 bytes are copied: with N = 17, a 16-byte text fills
// the array and the zero goes to index 16.
template <std::size_t N> void copyBounded(char (&to)[N], const std::string& from) {
    // The value types have checked the bound already; the terminator always fits.
    const std::size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The C struct wants a mutable char*, but the text still belongs to the value. Nothing may write
// or free through this pointer, and changing or destroying the source string leaves it dangling.
char* borrowed(const std::string& text) {
    return const_cast<char*>(text.c_str());
}

::ConfigurationValue toC(const ConfigurationValue& v) {
    ::ConfigurationValue c{};
    // The discriminator is copied before the branch test, so a number that names no branch goes
    // out as it was held, with the rest of the union zeroed.
    c._d = static_cast<::ConfigurationType>(v._d());
    if (!v.hasBranch()) return c;
    switch (v.kind()) {
    case ConfigurationType::ConfigurationTypeBool:
        c._u.boolValue = v.boolValue();
        break;
    case ConfigurationType::ConfigurationTypeInt:
        c._u.intValue = v.intValue();
        break;
    case ConfigurationType::ConfigurationTypeFloat:
        c._u.floatValue = v.floatValue();
        break;
    case ConfigurationType::ConfigurationTypeSequence:
        c._u.sequenceValue = borrowed(v.text());
        break;
    case ConfigurationType::ConfigurationTypeString:
        c._u.stringValue = borrowed(v.text());
        break;
    case ConfigurationType::ConfigurationTypeJson:
        c._u.jsonValue = borrowed(v.text());
        break;
    case ConfigurationType::ConfigurationTypeZstd: {
        const CompressedData& z = v.compressedValue();
        c._u.compressedValue.uncompressedType = static_cast<::ConfigurationType>(z.uncompressedType);
        c._u.compressedValue.data._length = c._u.compressedValue.data._maximum =
            static_cast<std::uint32_t>(z.data.size());
        // The bytes are borrowed like the texts. The zeroed struct leaves the sequence's release
        // flag false, so freeing the sample would not free the vector's memory.
        c._u.compressedValue.data._buffer = const_cast<std::uint8_t*>(z.data.data());
        break;
    }
    case ConfigurationType::ConfigurationTypeGet:
        c._u.getValue = v.getValue();
        break;
    case ConfigurationType::ConfigurationTypeError:
        c._u.errorValue.errorCode = v.errorValue().errorCode;
        c._u.errorValue.errorMessage = borrowed(v.errorValue().errorMessage);
        break;
    }
    return c;
}

// A null char* from the C side becomes an empty string; building a std::string from null would be
// undefined behaviour.
std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

// Each case uses the modifier of its own label. That matters for Sequence, String and Json, which
// all hold a std::string and differ only in the discriminator.
ConfigurationValue fromC(const ::ConfigurationValue& c) {
    ConfigurationValue v;
    switch (static_cast<ConfigurationType>(c._d)) {
    case ConfigurationType::ConfigurationTypeBool:
        v.boolValue(c._u.boolValue);
        break;
    case ConfigurationType::ConfigurationTypeInt:
        v.intValue(c._u.intValue);
        break;
    case ConfigurationType::ConfigurationTypeFloat:
        v.floatValue(c._u.floatValue);
        break;
    case ConfigurationType::ConfigurationTypeSequence:
        v.sequenceValue(textOf(c._u.sequenceValue));
        break;
    case ConfigurationType::ConfigurationTypeString:
        v.stringValue(textOf(c._u.stringValue));
        break;
    case ConfigurationType::ConfigurationTypeJson:
        v.jsonValue(textOf(c._u.jsonValue));
        break;
    case ConfigurationType::ConfigurationTypeZstd: {
        const auto& z = c._u.compressedValue;
        CompressedData data;
        data.uncompressedType = static_cast<ConfigurationType>(z.uncompressedType);
        // A null buffer leaves the byte list empty.
        if (z.data._buffer) data.data.assign(z.data._buffer, z.data._buffer + z.data._length);
        v.compressedValue(std::move(data));
        break;
    }
    case ConfigurationType::ConfigurationTypeGet:
        v.getValue(c._u.getValue);
        break;
    case ConfigurationType::ConfigurationTypeError:
        v.errorValue(Error{c._u.errorValue.errorCode, textOf(c._u.errorValue.errorMessage)});
        break;
    // A discriminator outside the enum is kept without a branch: 9 becomes withoutBranch(9), and
    // toC would send 9 again.
    default:
        return ConfigurationValue::withoutBranch(static_cast<std::uint32_t>(c._d));
    }
    return v;
}

} // namespace

COrvConfiguration::COrvConfiguration(const OrvConfiguration& from) {
    copyBounded(c_.hosts, from.hosts());
    for (const auto& target : from.targets()) {
        // Each slot has exactly the size of one C string array, so the vector's storage can later
        // be handed over as a contiguous TargetStr sequence.
        auto& slot = targets_.emplace_back();
        copyBounded(*reinterpret_cast<TargetStr*>(slot.data()), target);
    }
    for (const auto& entry : from.path()) {
        auto& slot = paths_.emplace_back();
        copyBounded(*reinterpret_cast<PathStr*>(slot.data()), entry);
    }
    for (const auto& value : from.values)
        values_.push_back(toC(value));
    // Buffer pointers are taken only after the last element is added, because a growing vector
    // moves its storage and would leave an earlier pointer dangling.
    c_.targets._length = c_.targets._maximum = static_cast<std::uint32_t>(targets_.size());
    c_.targets._buffer = reinterpret_cast<TargetStr*>(targets_.data());
    c_.path._length = c_.path._maximum = static_cast<std::uint32_t>(paths_.size());
    c_.path._buffer = reinterpret_cast<PathStr*>(paths_.data());
    c_.values._length = c_.values._maximum = static_cast<std::uint32_t>(values_.size());
    c_.values._buffer = values_.data();
    c_.sequenceNum = from.sequenceNum;
    c_.type = static_cast<::OrvConfigurationType>(from.type);
}

// The struct holds its texts inline, so unlike COrvConfiguration this sample borrows nothing and
// stays valid after the source message is gone.
CMessage::CMessage(const Message& from) {
    copyBounded(c_.targetLogicalNodeID, from.targetLogicalNodeID());
    copyBounded(c_.sourceLogicalNodeID, from.sourceLogicalNodeID());
    copyBounded(c_.messageBody, from.messageBody());
    c_.myReferenceNumber = from.myReferenceNumber;
    c_.yourReferenceNumber = from.yourReferenceNumber;
    c_.time.seconds = from.time.seconds;
    c_.time.nanoseconds = from.time.nanoseconds;
    c_.fragmentNumber = from.fragmentNumber;
    c_.moreFragments = from.moreFragments;
}

// The result shares no memory with the C sample, so the library may free or take back that sample
// afterwards.
OrvConfiguration fromC(const ::OrvConfiguration& c) {
    OrvConfiguration v;
    v.setHosts(textOf(c.hosts));
    std::vector<std::string> targets;
    for (std::uint32_t i = 0; i < c.targets._length; ++i)
        targets.emplace_back(c.targets._buffer[i]);
    // Raises DDSException for more than 64 targets or a target over 64 bytes, which abandons the
    // whole conversion.
    v.setTargets(std::move(targets));
    std::vector<std::string> path;
    for (std::uint32_t i = 0; i < c.path._length; ++i)
        path.emplace_back(c.path._buffer[i]);
    v.setPath(std::move(path));
    for (std::uint32_t i = 0; i < c.values._length; ++i)
        v.values.push_back(fromC(c.values._buffer[i]));
    v.sequenceNum = c.sequenceNum;
    v.type = static_cast<OrvConfigurationType>(c.type);
    return v;
}

Message fromC(const ::Message& c) {
    Message v;
    // These are inline arrays and cannot be null, so textOf is not needed.
    v.setTargetLogicalNodeID(c.targetLogicalNodeID);
    v.setSourceLogicalNodeID(c.sourceLogicalNodeID);
    v.setMessageBody(c.messageBody);
    v.myReferenceNumber = c.myReferenceNumber;
    v.yourReferenceNumber = c.yourReferenceNumber;
    v.time = Time{c.time.seconds, c.time.nanoseconds};
    v.fragmentNumber = c.fragmentNumber;
    v.moreFragments = c.moreFragments;
    return v;
}

} // namespace topic
