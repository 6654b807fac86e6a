// Repeated-capability selectors come from callers of the C functions: any text must parse or be
// refused with one of the three selector statuses, within the bounds on ranges, paths, names and
// their bytes, and no name may be made that the result does not keep (so that a group that
// selects nothing costs its text only). The collections find the names through a caseless index:
// for the names of a parse, and for the selector's text itself, the index answers as a walk in
// order that stops at the first name equal but for ASCII letter case.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/AsciiText.h"
#include "ivic/selector/RepCapSelectorParser.h"
#include "link/utils/NameTable.h"

namespace {

// The index of the first-level names against the walk the collections made before it (the
// framework's caseless comparison), for each of them and for `probe`.
void checkIndex(const std::vector<ivic::RepCapSelectorParser::Path>& items, std::string_view probe) {
    if (items.size() > 200) return; // the walk is the slow side
    utils::NameTable<const std::string*, utils::CaselessText> table;
    table.reset(items.size());
    for (const auto& path : items)
        table.insert(path.front(), &path.front());
    const auto walk = [&](std::string_view name) -> const std::string* {
        for (const auto& path : items)
            if (framework::text::equalsIgnoreCase(path.front(), name)) return &path.front();
        return nullptr;
    };
    for (const auto& path : items)
        if (table.find(path.front()) != walk(path.front())) std::abort();
    if (table.find(probe) != walk(probe)) std::abort();
}

} // namespace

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
        if (parser.namesMade() > names) std::abort();
        if (status == VI_SUCCESS) checkIndex(parser.items(), text);
    }
    return 0;
}
