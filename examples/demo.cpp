// Demo of what the driver can do so far: the error texts every failure of the driver carries.
#include <cstdio>

#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoException.h"

int main() {
    ErrorManager errors;
    const ErrorCode codes[] = {0, errorCode(0x80044003), errorCode(0xBAAD001A), errorCode(0x80010008)};
    std::printf("Driver error codes and their texts:\n");
    for (ErrorCode code : codes) std::printf("  0x%08X  %s\n", static_cast<unsigned>(code), errors.formatMessage(code).c_str());
    try {
        errors.throwFormatted(errorCode(0x80044000), "demo insert");
    } catch (const Wardek::ZeltoException& e) {
        std::printf("A raised error leaves the core as code 0x%08X with the text \"%s\"\n",
                    static_cast<unsigned>(e.code()), e.text().c_str());
    }
    return 0;
}
