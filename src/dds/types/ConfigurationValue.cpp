/*
 * Reads the union by the C++ type the variant really holds, not by the discriminator; asking for
 * another type raises DDSException.
 */
#include "dds/types/ConfigurationValue.h"

#include "dds/DDSException.h"

namespace topic {

// The variant stays empty, so hasBranch() is false even when the number equals a known label.
ConfigurationValue ConfigurationValue::withoutBranch(std::uint32_t discriminator) {
    ConfigurationValue value;
    value.d_ = discriminator;
    return value;
}

// Three kinds share std::string, so text() answers for each of them. Get wraps its bool in a type
// of its own, so boolValue() on a Get value throws.
template <class T> const T& ConfigurationValue::branch() const {
    if (const T* held = std::get_if<T>(&v_)) return *held;
    throw DDSException("The configuration value of kind " + std::to_string(d_) +
                       " does not hold the member asked for");
}

bool ConfigurationValue::boolValue() const {
    return branch<bool>();
}
std::int64_t ConfigurationValue::intValue() const {
    return branch<std::int64_t>();
}
double ConfigurationValue::floatValue() const {
    return branch<double>();
}
const std::string& ConfigurationValue::text() const {
    return branch<std::string>();
}
const CompressedData& ConfigurationValue::compressedValue() const {
    return branch<CompressedData>();
}
bool ConfigurationValue::getValue() const {
    return branch<Get>().value;
}
const Error& ConfigurationValue::errorValue() const {
    return branch<Error>();
}

// The default case also covers numbers outside the enum.
const char* configurationTypeName(ConfigurationType kind) {
    switch (kind) {
    case ConfigurationType::ConfigurationTypeString:
        return "String";
    case ConfigurationType::ConfigurationTypeJson:
        return "JSON";
    case ConfigurationType::ConfigurationTypeError:
        return "Error";
    default:
        return "Unknown";
    }
}

} // namespace topic
