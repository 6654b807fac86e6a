#pragma once
// The product's relay-level interface: relays, relay states, exclude lists, stored states, lists.
#include <cstdint>
#include <string>

class LibSwitchInstrumentSpecific {
public:
    virtual ~LibSwitchInstrumentSpecific() = default;
    // The other operations come with the relay-operation part's own files.
    virtual std::int32_t OpenLogFile(const std::string& fileName, const std::string& accessMode) = 0;
    virtual std::int32_t CloseLogFile() = 0;
    virtual std::int32_t get_VerifyRelayState(bool& val) = 0;
    virtual std::int32_t put_VerifyRelayState(bool val) = 0;
};
