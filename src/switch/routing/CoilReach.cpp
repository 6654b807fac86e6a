#include "switch/routing/CoilReach.h"

#include "switch/routing/ClosingCoils.h"
#include "switch/routing/SwitchTopology.h"

namespace path {

namespace {

// The channels a position's join touches: its endpoint and the common; without a common the
// endpoints meet one another, so every one of them.
template <class F> void forEachChannelOfPosition(const BaseConnection& x, int position, F f) {
    if (BaseChannel* common = asBaseChannel(x.common)) {
        f(common);
        if (BaseChannel* end = asBaseChannel(x.GetEndpoint(position))) f(end);
        return;
    }
    for (AbstractChannel* end : x.endpoints)
        if (BaseChannel* base = asBaseChannel(end)) f(base);
}

// Calls f(module, bit, channel) for every coil of every position and each channel it touches.
template <class F> void forEachEntry(const SwitchTopology& topology, F f) {
    ClosingCoils coils; // reused: one per position would cost an allocation each
    for (const auto& x : topology.baseConnections)
        for (int i = 0; i < x->GetEndpointCount(); ++i) {
            // The same coils that decide whether the position is closed in an image.
            coils.words.clear();
            coils.always = false;
            x->AddClosingCoils(i, coils);
            for (const ClosingCoils::Word& w : coils.words)
                for (std::uint32_t mask = w.whenSet | w.whenClear; mask != 0; mask &= mask - 1) {
                    const std::uint32_t bit = w.index * 32 + static_cast<std::uint32_t>(__builtin_ctz(mask));
                    forEachChannelOfPosition(*x, i, [&](BaseChannel* c) { f(w.module, bit, c); });
                }
        }
}

} // namespace

void CoilReach::Build(const SwitchTopology& topology) {
    // Two passes instead of a sort: count the channels of each coil, then place them.
    modules_.clear();
    forEachEntry(topology, [&](std::int32_t m, std::uint32_t bit, BaseChannel*) {
        if (static_cast<std::size_t>(m) >= modules_.size()) modules_.resize(static_cast<std::size_t>(m) + 1);
        std::vector<std::uint32_t>& first = modules_[static_cast<std::size_t>(m)].first;
        if (first.size() < static_cast<std::size_t>(bit) + 2) first.resize(static_cast<std::size_t>(bit) + 2);
        ++first[bit + 1];
    });
    for (Module& module : modules_) {
        for (std::size_t b = 1; b < module.first.size(); ++b)
            module.first[b] += module.first[b - 1];
        module.channels.resize(module.first.empty() ? 0 : module.first.back());
    }
    // first[b] moves on as coil b's channels are placed, ending where coil b + 1 starts ...
    forEachEntry(topology, [&](std::int32_t m, std::uint32_t bit, BaseChannel* c) {
        Module& module = modules_[static_cast<std::size_t>(m)];
        module.channels[module.first[bit]++] = c;
    });
    // ... so each one is put back to where coil b - 1 ended. A module index no relay names has none.
    for (Module& module : modules_) {
        if (module.first.empty()) continue;
        for (std::size_t b = module.first.size() - 1; b > 0; --b)
            module.first[b] = module.first[b - 1];
        module.first[0] = 0;
    }
}

} // namespace path
