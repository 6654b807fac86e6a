#pragma once
// The fixed numbers of the Tarlo wire format, shared by the client and the card emulator so that
// both ends speak with the same tag constant.
#include <cstdint>

namespace tarlo_wire {

constexpr std::uint8_t kMarker = 0xB6;
// XORed into the frame index of every header frame, in both directions.
constexpr std::uint16_t kTagConstant = 0x5A17;
constexpr int kFrameHeaderBytes = 4;
constexpr int kMaxPayload = 0x7FFF;
constexpr std::uint16_t kLengthTopBit = 0x8000;
constexpr int kCommandHeaderBytes = 8;
constexpr std::uint16_t kFlagDataFollows = 0x0001;
constexpr int kDefaultPort = 7117;
constexpr std::uint32_t kIdentifyCommand = 0x7FFF0003;

constexpr std::uint16_t tagOf(int frameIndex) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(frameIndex) ^ kTagConstant);
}

} // namespace tarlo_wire
