/*
 * Holds the table of supported model names and the single comma-separated text made from it. Both
 * accessors read the same array, so list and text agree in content and order. The text is built on
 * the first call and kept. The constant at the end of the file makes that first call while the
 * library loads, and later calls return the same string.
 */
#include "switch/driver/SupportedModels.h"

namespace {

// The size comes from the three family counts in the header, 1 + 38 + 73 = 112, so a new model
// needs its family's count raised as well. A name too many does not compile, but a name too few
// does: the array would end in an empty view and the joined text in a stray comma.
constexpr std::array<std::string_view, kSupportedModelCount> kModels = {
    // the mainframe family
    "ORV-MX8000",
    // first card family: relay cards by function
    "ORV-4101-MUX16",
    "ORV-4102-MUX32",
    "ORV-4103-MUX64",
    "ORV-4104-MUX2W32",
    "ORV-4105-MUX4W16",
    "ORV-4111-MTX4X8",
    "ORV-4112-MTX8X8",
    "ORV-4113-MTX8X16",
    "ORV-4114-MTX4X32",
    "ORV-4115-MTX2W8X8",
    "ORV-4116-MTX16X16",
    "ORV-4121-GP16",
    "ORV-4122-GP32",
    "ORV-4123-GP64",
    "ORV-4124-GP16HC",
    "ORV-4131-RF4X1",
    "ORV-4132-RF8X1",
    "ORV-4133-RF2X4X1",
    "ORV-4134-RF6GHZ",
    "ORV-4135-RF18GHZ",
    "ORV-4141-HV8",
    "ORV-4142-HV16",
    "ORV-4143-HV1KV",
    "ORV-4151-HC8",
    "ORV-4152-HC16",
    "ORV-4153-HC30A",
    "ORV-4161-MW2X4",
    "ORV-4162-MW26GHZ",
    "ORV-4163-MW40GHZ",
    "ORV-4171-FO1X8",
    "ORV-4172-FO2X16",
    "ORV-4181-ATT4",
    "ORV-4182-ATT8",
    "ORV-4191-PIO32",
    "ORV-4192-PIO64",
    "ORV-4193-DIG48",
    "ORV-4194-LOAD12",
    "ORV-4195-BRK64",
    // second card family
    "TOV-2601",
    "TOV-2602",
    "TOV-2603",
    "TOV-2604",
    "TOV-2605",
    "TOV-2606",
    "TOV-2607",
    "TOV-2608",
    "TOV-2609",
    "TOV-2610",
    "TOV-2611",
    "TOV-2612",
    "TOV-2613",
    "TOV-2614",
    "TOV-2615",
    "TOV-2616",
    "TOV-2617",
    "TOV-2618",
    "TOV-2619",
    "TOV-2620",
    "TOV-2621",
    "TOV-2622",
    "TOV-2623",
    "TOV-2624",
    "TOV-2625",
    "TOV-2626",
    "TOV-2627",
    "TOV-2628",
    "TOV-2629",
    "TOV-2630",
    "TOV-2631",
    "TOV-2632",
    "TOV-2633",
    "TOV-2634",
    "TOV-2635",
    "TOV-2636",
    "TOV-2637",
    "TOV-2638",
    "TOV-2639",
    "TOV-2640",
    "TOV-2641",
    "TOV-2642",
    "TOV-2643",
    "TOV-2644",
    "TOV-2645",
    "TOV-2646",
    "TOV-2647",
    "TOV-2648",
    "TOV-2649",
    "TOV-2650",
    "TOV-2701",
    "TOV-2702",
    "TOV-2703",
    "TOV-2704",
    "TOV-2705",
    "TOV-2706",
    "TOV-2707",
    "TOV-2708",
    "TOV-2709",
    "TOV-2710",
    "TOV-2711",
    "TOV-2712",
    "TOV-2713",
    "TOV-2714",
    "TOV-2715",
    "TOV-2716",
    "TOV-2717",
    "TOV-2718",
    "TOV-2719",
    "TOV-2720",
    "TOV-2721",
    "TOV-2722",
    "TOV-2723",
};

} // namespace

const std::array<std::string_view, kSupportedModelCount>& supportedModels() {
    return kModels;
}

// The table is a compile-time constant, so it is already filled when the call at load time runs.
const std::string& supportedModelsText() {
    static const std::string text = [] {
        std::string joined;
        for (std::string_view name : kModels) {
            // The first name gets no comma before it: "ORV-MX8000", then
            // "ORV-MX8000,ORV-4101-MUX16".
            if (!joined.empty()) joined += ',';
            joined += name;
        }
        return joined;
    }();
    return text;
}
namespace {
// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool supportedModelsTextMadeAtLoad = (supportedModelsText(), true);
} // namespace
