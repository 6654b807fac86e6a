// The XML nesting scan against the parser it guards: any text the scan lets through parses no
// deeper than the bound, and any it refuses as malformed the parser cannot read either. The bound is
// small, so that the fuzzer reaches it with short inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/XmlNestingCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::string violation = testsupport::scanViolation(text, 8); !violation.empty()) {
        std::fprintf(stderr, "nesting scan: %s\n", violation.c_str());
        std::abort();
    }
    return 0;
}
