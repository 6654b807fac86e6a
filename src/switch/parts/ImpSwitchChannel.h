#pragma once
// One channel of the channel collection: a channel or multi-wire channel of the routing model.
#include <string>

class ImpZeltoInherent;
namespace path {
class Channel;
}

class ImpSwitchChannel {
public:
    // The channel belongs to the routing model.
    ImpSwitchChannel(ImpZeltoInherent* core, std::string name, path::Channel* channel)
        : core(core), name(std::move(name)), channel(channel) {}
    virtual ~ImpSwitchChannel() = default;
    // The channel properties and characteristics come with the channel part's own files.

    ImpZeltoInherent* core;
    std::string name;
    path::Channel* channel;
};
