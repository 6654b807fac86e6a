#pragma once
// The instrument-specific capability. Every operation runs in the method frame; the work lies in
// the relay controller, the routing model, the method-call log and the identity part (bodies in
// ImpSwitchInstrumentSpecific*.cpp).
#include "switch/parts/LibSwitchInstrumentSpecific.h"

class ImpZeltoInherent;

class ImpSwitchInstrumentSpecific : public LibSwitchInstrumentSpecific {
public:
    explicit ImpSwitchInstrumentSpecific(ImpZeltoInherent* core);

    // Relay level (ImpSwitchInstrumentSpecificRelays.cpp).
    std::int32_t CloseRelays(std::string relayList) override;
    std::int32_t OpenRelays(std::string relayList) override;
    std::int32_t GetRelayState(std::string relayName) override;
    std::int32_t GetRelayStates(std::string relayList, std::vector<std::int32_t>& states) override;
    std::int32_t GetOdometers(std::string relayList, std::vector<std::int32_t>& counts) override;
    std::int32_t LoadState(std::int32_t id) override;

    // Exclude lists and external connections (ImpSwitchInstrumentSpecificRouting.cpp).
    std::int32_t AddRelayLevelExcludeList(std::string excludeList, std::string name) override;
    std::int32_t RemoveRelayLevelExcludeList(std::string name) override;
    std::int32_t AddPathLevelExcludeList(std::string excludeList, std::string name) override;
    std::int32_t RemovePathLevelExcludeList(std::string name) override;
    std::int32_t ExternalConnection(std::string channel1, std::string channel2) override;

    // Opens the method-call log; the call itself is the first line of the new file.
    std::int32_t OpenLogFile(std::string fileName, std::string accessMode) override;
    std::int32_t CloseLogFile() override;
    std::int32_t get_ListOfAttenuators(std::string& val) override;
    std::int32_t get_ListOfChannels(std::string& val) override;
    std::int32_t get_ListOfParallelIOs(std::string& val) override;
    std::int32_t get_ListOfRelays(std::string& val) override;
    std::int32_t get_SerialNumber(std::string& val) override;
    std::int32_t get_InstrumentHardwareRevision(std::string& val) override;
    std::int32_t get_VerifyRelayState(bool& val) override;
    // Switching verification off also disables the verification port's error outputs.
    std::int32_t put_VerifyRelayState(bool val) override;
    // Not on the interface, so neither the COM nor the C layer can write odometers
    // (ImpSwitchInstrumentSpecificRelays.cpp).
    virtual std::int32_t SetOdometers(std::string relayList, std::vector<std::int32_t> values);

    void setParts(ImpSwitchAttenuators* attenuators, ImpSwitchParallelIOs* parallelIOs,
                  ImpSwitchSelfTest* selfTest, ImpSwitchFpOpen* fpOpen);

    ImpZeltoInherent* core;
    // Every card's base path, set at start-up.
    std::int32_t baseGroup = -1;
};
