// The relay-level operations of the instrument-specific capability: each is one relay-controller
// call in the method frame. Only the calls that move relays need the relay-level mode.
#include "core/frame/MethodFrame.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/RelayController.h"
#include "switch/parts/ImpSwitchInstrumentSpecific.h"

namespace {

using frame::kConnected;
using frame::kRelayModeOn;

// Dereferences the controller without a null test. It is called from inside the frame bodies, so
// the lookup happens after the frame has been entered with its kConnected condition.
RelayController& relays(ImpZeltoInherent* core) {
    return *switchOf(core).relayController;
}

} // namespace

// Closing and opening share SetRelays, and the flag alone tells them apart: true here, false in
// OpenRelays. The list is handed over as text, so splitting it and judging the names is left to
// the controller.
std::int32_t ImpSwitchInstrumentSpecific::CloseRelays(std::string relayList) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::CloseRelays",
                                             kConnected | kRelayModeOn};
    return frame::run(*core, kSpec, {{"relayList", std::string_view(relayList)}},
                      [&] { relays(core).SetRelays(relayList, true); });
}

std::int32_t ImpSwitchInstrumentSpecific::OpenRelays(std::string relayList) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::OpenRelays",
                                             kConnected | kRelayModeOn};
    return frame::run(*core, kSpec, {{"relayList", std::string_view(relayList)}},
                      [&] { relays(core).SetRelays(relayList, false); });
}

std::int32_t ImpSwitchInstrumentSpecific::GetRelayState(std::string relayName) {
    // The state is the result, so the closing check for background errors does not run.
    static constexpr frame::MethodSpec kSpec{
        "ImpSwitchInstrumentSpecific::GetRelayState", kConnected, frame::Form::Plain, {}, false, false};
    // The lambda returns a value, unlike the others here, and that value becomes the result of the
    // call. A caller must read the number as the relay's state, not as a success code.
    return frame::run(*core, kSpec, {{"relayName", std::string_view(relayName)}},
                      [&] { return relays(core).GetRelayState(relayName); });
}

std::int32_t ImpSwitchInstrumentSpecific::GetRelayStates(std::string relayList,
                                                         std::vector<std::int32_t>& states) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::GetRelayStates", kConnected};
    // The vector is assigned once the controller has returned the full answer, so a call that
    // throws leaves the caller's earlier contents in place. GetOdometers treats counts in the same
    // way.
    return frame::run(*core, kSpec, {{"relayList", std::string_view(relayList)}},
                      [&] { states = relays(core).GetRelayStates(relayList); });
}

std::int32_t ImpSwitchInstrumentSpecific::GetOdometers(std::string relayList,
                                                       std::vector<std::int32_t>& counts) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::GetOdometers", kConnected};
    return frame::run(*core, kSpec, {{"relayList", std::string_view(relayList)}},
                      [&] { counts = relays(core).GetOdometers(relayList); });
}

// The frame receives relayList as its one argument to record; the values reach the controller
// through the capture. Both go on exactly as given, so pairing values with relays is the
// controller's task.
std::int32_t ImpSwitchInstrumentSpecific::SetOdometers(std::string relayList,
                                                       std::vector<std::int32_t> values) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::SetOdometers", kConnected};
    return frame::run(*core, kSpec, {{"relayList", std::string_view(relayList)}},
                      [&] { relays(core).SetOdometers(relayList, values); });
}

// Shares the mode condition of CloseRelays and OpenRelays, but the id stands in for a relay list.
// It is passed on without a range check here, leaving the controller to judge it.
std::int32_t ImpSwitchInstrumentSpecific::LoadState(std::int32_t id) {
    static constexpr frame::MethodSpec kSpec{"ImpSwitchInstrumentSpecific::LoadState",
                                             kConnected | kRelayModeOn};
    return frame::run(*core, kSpec, {{"id", id}}, [&] { relays(core).LoadState(id); });
}
