#pragma once
// One value of a configuration request or reply: the union of the IDL type ConfigurationValue.
// A default value selects no branch (discriminator -1); a discriminator read from a peer that
// names no branch is kept as it came.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace topic {

enum class ConfigurationType : std::uint32_t {
    ConfigurationTypeBool = 0,
    ConfigurationTypeInt = 1,
    ConfigurationTypeFloat = 2,
    ConfigurationTypeSequence = 3,
    ConfigurationTypeString = 4,
    ConfigurationTypeJson = 5,
    ConfigurationTypeZstd = 6,
    ConfigurationTypeGet = 7,
    ConfigurationTypeError = 8,
};

struct Error {
    std::int32_t errorCode = 0;
    std::string errorMessage;
    bool operator==(const Error&) const = default;
};

struct CompressedData {
    ConfigurationType uncompressedType = ConfigurationType::ConfigurationTypeString;
    std::vector<std::uint8_t> data;
    bool operator==(const CompressedData&) const = default;
};

class ConfigurationValue {
public:
    static constexpr std::uint32_t kNoBranch = 0xFFFFFFFFu;

    ConfigurationValue() = default;
    // A discriminator that selects no branch, as a peer may send one.
    static ConfigurationValue withoutBranch(std::uint32_t discriminator);

    std::uint32_t _d() const { return d_; }
    ConfigurationType kind() const { return static_cast<ConfigurationType>(d_); }
    bool hasBranch() const { return !std::holds_alternative<std::monostate>(v_); }

    // Modifiers select the member's label; accessors raise DDSException for another branch.
    void boolValue(bool v) { set(ConfigurationType::ConfigurationTypeBool, v); }
    void intValue(std::int64_t v) { set(ConfigurationType::ConfigurationTypeInt, v); }
    void floatValue(double v) { set(ConfigurationType::ConfigurationTypeFloat, v); }
    void sequenceValue(std::string v) { set(ConfigurationType::ConfigurationTypeSequence, std::move(v)); }
    void stringValue(std::string v) { set(ConfigurationType::ConfigurationTypeString, std::move(v)); }
    void jsonValue(std::string v) { set(ConfigurationType::ConfigurationTypeJson, std::move(v)); }
    void compressedValue(CompressedData v) { set(ConfigurationType::ConfigurationTypeZstd, std::move(v)); }
    void getValue(bool v) { set(ConfigurationType::ConfigurationTypeGet, Get{v}); }
    void errorValue(Error v) { set(ConfigurationType::ConfigurationTypeError, std::move(v)); }

    bool boolValue() const;
    std::int64_t intValue() const;
    double floatValue() const;
    // The text of the Sequence, String or Json branch.
    const std::string& text() const;
    const CompressedData& compressedValue() const;
    bool getValue() const;
    const Error& errorValue() const;

    bool operator==(const ConfigurationValue&) const = default;

private:
    struct Get {
        bool value;
        bool operator==(const Get&) const = default;
    };
    using Branch =
        std::variant<std::monostate, bool, std::int64_t, double, std::string, CompressedData, Get, Error>;

    template <class T> void set(ConfigurationType kind, T&& value) {
        d_ = static_cast<std::uint32_t>(kind);
        v_ = std::forward<T>(value);
    }
    template <class T> const T& branch() const;

    std::uint32_t d_ = kNoBranch;
    Branch v_;
};

// "String", "JSON", "Error", and "Unknown" for every other kind.
const char* configurationTypeName(ConfigurationType kind);

} // namespace topic
