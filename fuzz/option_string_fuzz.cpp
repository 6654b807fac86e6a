// Feeds arbitrary option strings to the session's option parser. Every refusal must be an
// InternalException; nothing else may leave the parser, and nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/options/DriverSetupProductHook.h"
#include "core/options/OptionStringParser.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/log/FunctionLogger.h"

namespace {

class RefusingProduct : public DriverSetupProductHook {
public:
    explicit RefusingProduct(ErrorManager& errors) : errors_(errors) {}
    void ParseDriverSetupOption(const std::string& key, const std::string&) override {
        throw InternalException(errorCode(0x8004704B), errors_.formatMessage(errorCode(0x8004704B), key));
    }

private:
    ErrorManager& errors_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // The parser opens the log files an option names; the fuzzer must not scatter files around.
    if (text.find("logfile") != std::string::npos || text.find("LogFile") != std::string::npos ||
        text.find("LOGFILE") != std::string::npos)
        return 0;
    ErrorManager errors;
    FunctionLogger callLog(errors);
    SelfTestLogger selfTestLog(errors);
    RefusingProduct product(errors);
    DriverOptions options;
    std::vector<std::string> slotLists;
    std::map<std::string, std::string> slotMap;
    OptionStringParser parser(errors, OptionTargets{options, slotLists, slotMap, callLog, selfTestLog, product});
    try {
        parser.ParseOptionString(text);
    } catch (const InternalException&) {
    }
    return 0;
}
