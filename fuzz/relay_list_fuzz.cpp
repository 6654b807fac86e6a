// Feeds arbitrary relay lists to the relay-list parser and the relay states of a simulated
// session. Every refusal must be an InternalException; nothing else may leave, nothing may crash.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "link/device/HTTPClientManager.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/relays/RelayList.h"
#include "switch/relays/RelayOperations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HTTPClientManager link;
    static ErrorManager errors;
    if (link.cardPaths.empty()) link.cardPaths = {"a/", "b/"};
    std::deque<ModuleEntry> modules(2);
    modules[0].slot = 101;
    modules[1] = ModuleEntry{"b/switch/", 1, 305, kTransportTarlo, 1};
    RelayStateImages images;
    images.relayCoils = {{{"K1", 3}, {"K2", 70}}, {{"K1", 0}, {"R", 31}}};
    images.relayComplementCoils = {{{"K1", 4}}, {{"R", 1000}}};
    const CoilContext context{link, errors, modules, images, true};
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        parseRelayList(text, context);
        RelayOperations operations(
            context, [] {}, [](const std::set<std::int32_t>&) {});
        operations.GetRelayStates(text);
        operations.SetRelays(text, size % 2 == 0);
    } catch (const InternalException&) {
    }
    return 0;
}
