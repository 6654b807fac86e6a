#pragma once
// The instrument models this driver supports: one table for every place that lists or checks them
// (the identity capability's supported-model text, the COM layer's model table). The mainframe
// family comes first, then the cards of the first family, then those of the second.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMainframeModelCount = 1;
inline constexpr std::size_t kFirstFamilyModelCount = 38;
inline constexpr std::size_t kSecondFamilyModelCount = 73;
inline constexpr std::size_t kSupportedModelCount =
    kMainframeModelCount + kFirstFamilyModelCount + kSecondFamilyModelCount;

// Every supported model name, in list order.
const std::array<std::string_view, kSupportedModelCount>& supportedModels();
// The names joined with ",".
const std::string& supportedModelsText();
