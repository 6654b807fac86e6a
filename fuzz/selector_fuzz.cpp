// Repeated-capability selectors come from callers of the C functions: any text must parse or be
// refused with one of the three selector statuses, within the bounds on ranges, paths, names and
// their bytes.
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
        using P = ivic::RepCapSelectorParser;
        if (parser.items().size() > P::kMaxPaths) std::abort();
        std::size_t names = 0, bytes = 0;
        for (const P::Path& path : parser.items()) {
            names += path.size();
            for (const std::string& name : path)
                bytes += name.size();
        }
        if (names > P::kMaxNames || bytes > P::kMaxNameBytes) std::abort();
    }
    return 0;
}
