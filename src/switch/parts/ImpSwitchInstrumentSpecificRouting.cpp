// Exclude lists and external connections: the checks of the user's names in front of the routing
// model, which keeps and enforces them. Relay-level exclude lists are not offered.
#include "core/frame/MethodFrame.h"
#include "link/errors/CommonErrorCodes.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"
#include "switch/path/PathMessages.h"

namespace {

using frame::kConnected;
using frame::kNotScanning;
using frame::kRelayModeOff;
using frame::kRelayModeOn;

constexpr ErrorCode kInvalidValue = commonCode::kInvalidValue;
constexpr ErrorCode kMethodNotSupported = commonCode::kMethodNotSupported;

ImpSwitchState& model(ImpZeltoInherent* core) {
    return *switchOf(core).switchState;
}

} // namespace

// The frame's conditions still apply, so a call outside relay-level mode is refused for that
// reason before the body can report that the method is not supported. The arguments are handed to
// the frame but not otherwise examined.
std::int32_t ImpSwitchInstrumentSpecific::AddRelayLevelExcludeList(std::string excludeList,
                                                                   std::string name) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::AddRelayLevelExcludeList",
                                             kConnected | kRelayModeOn};
    return frame::run(
        *core, kSpec, {{"excludeList", std::string_view(excludeList)}, {"name", std::string_view(name)}},
        [&] { frame::raise(core->errorManager(), kMethodNotSupported, "AddRelayLevelExcludeList"); });
}

std::int32_t ImpSwitchInstrumentSpecific::RemoveRelayLevelExcludeList(std::string name) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::RemoveRelayLevelExcludeList",
                                             kConnected | kRelayModeOn};
    return frame::run(*core, kSpec, {{"name", std::string_view(name)}}, [&] {
        // The name is not looked up, so the outcome is the same whichever name is given.
        frame::raise(core->errorManager(), kMethodNotSupported, "RemoveRelayLevelExcludeList");
    });
}

std::int32_t ImpSwitchInstrumentSpecific::AddPathLevelExcludeList(std::string excludeList, std::string name) {
    static constexpr const char* kName = "ImpSwitchInstrumentSpecific::AddPathLevelExcludeList";
    // The mode condition is the reverse of the relay-level calls: these lists restrict paths, so
    // relay-level mode must be off. The name is kept as a constant because the error calls below
    // need it as well as the spec.
    static constexpr frame::MethodSpec kSpec{kName, kConnected | kRelayModeOff | kNotScanning};
    return frame::run(
        *core, kSpec, {{"excludeList", std::string_view(excludeList)}, {"name", std::string_view(name)}},
        [&] {
            // The name is checked before the list is read.
            if (name.empty()) frame::raise(core->errorManager(), kInvalidValue, name, kName, "name");
            // An empty name together with an empty list is reported as a bad name, since this line
            // is not reached. A list that yields no channels is then reported with its original
            // text.
            const auto channels = model(core).SplitChannelList(excludeList);
            if (channels.empty())
                frame::raise(core->errorManager(), kInvalidValue, excludeList, kName, "excludeList");
            // At this point the name is not empty and there is at least one channel. Whether the
            // name is already taken is left to the topology.
            model(core).topology->AddPathLevelExcludeList(name, channels);
        });
}

std::int32_t ImpSwitchInstrumentSpecific::RemovePathLevelExcludeList(std::string name) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::RemovePathLevelExcludeList",
                                             kConnected | kRelayModeOff | kNotScanning};
    // There is no check for an empty name here, unlike when adding; whatever was given goes to the
    // topology, which decides whether such a list exists.
    return frame::run(*core, kSpec, {{"name", std::string_view(name)}},
                      [&] { model(core).topology->RemovePathLevelExcludeList(name); });
}

std::int32_t ImpSwitchInstrumentSpecific::ExternalConnection(std::string channel1, std::string channel2) {
    // Works in both modes: an external wire is a fact about the cabling, not a path.
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::ExternalConnection",
                                             kConnected | kNotScanning};
    return frame::run(*core, kSpec,
                      {{"channel1", std::string_view(channel1)}, {"channel2", std::string_view(channel2)}},
                      [&] {
                          // Both names are looked up before either result is judged, and the first
                          // is judged first: if both are unknown, the error names channel1. The
                          // separate codes tell the caller which argument was wrong.
                          path::AbstractChannel* first = model(core).FindChannel(channel1);
                          path::AbstractChannel* second = model(core).FindChannel(channel2);
                          if (!first)
                              raiseUnknownChannel(core->errorManager(), kPathChannelOneUnknown, channel1);
                          if (!second)
                              raiseUnknownChannel(core->errorManager(), kPathChannelTwoUnknown, channel2);
                          // The topology receives pointers into the model, not names. Neither may
                          // be null, which relies on raiseUnknownChannel leaving the body by an
                          // exception.
                          model(core).topology->ExternalConnection(first, second);
                      });
}
