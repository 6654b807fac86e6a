// Repeated-capability selectors come from callers of the C functions: any text must parse or be
// refused with one of the three selector statuses, within the bounds on ranges and paths.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ivic/selector/RepCapSelectorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool ranges : {false, true}) {
        ivic::RepCapSelectorParser parser(text.c_str());
        const ViStatus status = parser.Parse(ranges);
        if (status != VI_SUCCESS && status != ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR &&
            status != ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR &&
            status != ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR)
            std::abort();
        if (parser.items().size() > ivic::RepCapSelectorParser::kMaxPaths) std::abort();
    }
    return 0;
}
