#include "switch/driver/ImpSwitchPath.h"

#include <utility>

#include "core/frame/MethodFrame.h"
#include "link/errors/InternalException.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/path/PathMessages.h"
#include "switch/path/PathString.h"

namespace {

#define PATH(name) "ImpSwitchPath::" name

constexpr unsigned kPathGuards = frame::kConnected | frame::kRelayModeOff | frame::kNotScanning;
// Queries answer with their result and leave the check for background errors out.
constexpr frame::MethodSpec query(std::string_view name) {
    return {name, kPathGuards, frame::Form::Plain, {}, false, false};
}

ImpSwitchState& modelOf(ImpZeltoInherent* core) {
    return *switchOf(core).switchState;
}

using ChannelPair = std::pair<path::AbstractChannel*, path::AbstractChannel*>;

// Both names must be known; channel one is reported first when neither is.
ChannelPair findBoth(ImpZeltoInherent* core, const std::string& channel1, const std::string& channel2) {
    const ImpSwitchState& model = modelOf(core);
    path::AbstractChannel* a = model.FindChannel(channel1);
    if (!a) raiseUnknownChannel(core->errorManager(), kPathChannelOneUnknown, channel1);
    path::AbstractChannel* b = model.FindChannel(channel2);
    if (!b) raiseUnknownChannel(core->errorManager(), kPathChannelTwoUnknown, channel2);
    return {a, b};
}

// Every relay move: the routing model changes a working copy of the commanded image, which is kept
// only once the model accepted the change, then the changed words go to the cards. A model error
// leaves image and cards untouched; a failed send leaves the model change and the new image.
// A change that closes relays beside a card whose scan is not known stopped is undone in the model
// and refused (`undo` releases what `change` made).
template <class Change, class Undo>
void moveRelays(ImpZeltoInherent* core, std::vector<CoilStateBits>& working, Change&& change, Undo&& undo) {
    ImpSwitchState& model = modelOf(core);
    working = model.images.commanded;
    change(*model.topology, working);
    try {
        switchOf(core).scan().refuseClosingBesideUnknownScans(model.images.commanded, working);
    } catch (...) {
        std::vector<CoilStateBits> scratch = working;
        try {
            undo(*model.topology, scratch);
        } catch (const InternalException&) {
            // The path was made just before: it is there to release.
        }
        throw;
    }
    // The image replaced goes back into the working copy, whose memory the next move reuses.
    std::swap(model.images.commanded, working);
    switchOf(core).WriteCoilStates();
}

// A change that only opens relays.
template <class Change>
void moveRelays(ImpZeltoInherent* core, std::vector<CoilStateBits>& working, Change&& change) {
    moveRelays(core, working, std::forward<Change>(change), [](SwitchTopology&, auto&) {});
}

} // namespace

ImpSwitchPath::ImpSwitchPath(ImpZeltoInherent* core) : core(core) {
    IsDebounced.owner = this;
    IsDebounced.getter = &ImpSwitchPath::get_IsDebounced;
    if (core) registerPathMessages(core->errorManager());
}

std::int32_t ImpSwitchPath::CanConnect(const std::string& channel1, const std::string& channel2) {
    static constexpr frame::MethodSpec kSpec = query(PATH("CanConnect"));
    return frame::run(*core, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] {
        const ImpSwitchState& model = modelOf(core);
        path::AbstractChannel* a = model.FindChannel(channel1);
        if (!a) return std::int32_t{ZeltoSwitchPathChannel1Unknown};
        path::AbstractChannel* b = model.FindChannel(channel2);
        if (!b) return std::int32_t{ZeltoSwitchPathChannel2Unknown};
        return model.topology->CanConnect(a, b, model.images.commanded);
    });
}

std::int32_t ImpSwitchPath::Connect(const std::string& channel1, const std::string& channel2) {
    static constexpr frame::MethodSpec kSpec{PATH("Connect"), kPathGuards};
    return frame::run(*core, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] {
        // A named pair, not a structured binding: clang 14 cannot capture a binding in a lambda.
        const ChannelPair ends = findBoth(core, channel1, channel2);
        moveRelays(
            core, working,
            [&](SwitchTopology& topology, auto& image) { topology.Connect(ends.first, ends.second, image); },
            [&](SwitchTopology& topology, auto& image) {
                topology.Disconnect(ends.first, ends.second, image);
            });
    });
}

std::int32_t ImpSwitchPath::Disconnect(const std::string& channel1, const std::string& channel2) {
    static constexpr frame::MethodSpec kSpec{PATH("Disconnect"), kPathGuards};
    return frame::run(*core, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] {
        const ChannelPair ends = findBoth(core, channel1, channel2);
        moveRelays(core, working, [&](SwitchTopology& topology, auto& image) {
            topology.Disconnect(ends.first, ends.second, image);
        });
    });
}

std::int32_t ImpSwitchPath::DisconnectAll() {
    static constexpr frame::MethodSpec kSpec{PATH("DisconnectAll"), kPathGuards};
    return frame::run(*core, kSpec, {}, [&] {
        moveRelays(core, working,
                   [](SwitchTopology& topology, auto& image) { topology.DisconnectAll(image); });
    });
}

std::string ImpSwitchPath::GetPath(const std::string& channel1, const std::string& channel2) {
    static constexpr frame::MethodSpec kSpec = query(PATH("GetPath"));
    std::string text;
    frame::run(*core, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] {
        const auto [a, b] = findBoth(core, channel1, channel2);
        std::vector<path::AbstractChannel*> lastToFirst;
        modelOf(core).topology->GetPath(a, b, lastToFirst);
        text = formatPathString(lastToFirst);
    });
    return text;
}

std::int32_t ImpSwitchPath::SetPath(const std::string& pathString) {
    static constexpr frame::MethodSpec kSpec{PATH("SetPath"), kPathGuards};
    return frame::run(*core, kSpec, {{"pathString", pathString}}, [&] {
        const ImpSwitchState& model = modelOf(core);
        const std::vector<path::AbstractChannel*> channels = parsePathString(
            pathString, [&](const std::string& name) { return model.FindChannel(name); },
            core->errorManager());
        moveRelays(
            core, working, [&](SwitchTopology& topology, auto& image) { topology.SetPath(channels, image); },
            [&](SwitchTopology& topology, auto& image) {
                topology.Disconnect(channels.front(), channels.back(), image);
            });
    });
}
