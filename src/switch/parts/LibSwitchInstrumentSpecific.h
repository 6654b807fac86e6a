/*
 * Declares the relay-level operations as an abstract interface whose methods the implementing
 * class supplies. The name lists, the identification strings and the verification flag can be
 * reached by accessor or through the bindings at the end. Queries fill a reference parameter and
 * leave the returned integer apart from the answer, with GetRelayState as the exception. No
 * constructor here connects the bindings or sets the four object pointers, so that has to be done
 * before they are used.
 */
#pragma once
// The product's relay-level interface: relays, relay states, exclude lists, stored states, the
// method-call log, the name lists and relay-state verification. It also hands the COM layer the
// attenuator and parallel I/O collections and the self-test and front-panel-open objects, none of
// which it owns.
#include <cstdint>
#include <string>
#include <vector>

#include "core/capabilities/PropertyBinding.h"

// Declaring the names is enough because only pointers to them are held; code that follows such a
// pointer needs the full class definition.
class ImpSwitchAttenuators;
class ImpSwitchParallelIOs;
class ImpSwitchSelfTest;
class ImpSwitchFpOpen;

class LibSwitchInstrumentSpecific {
public:
    virtual ~LibSwitchInstrumentSpecific() = default;
    virtual std::int32_t CloseRelays(std::string relayList) = 0;
    virtual std::int32_t OpenRelays(std::string relayList) = 0;
    // The relay's state is the result.
    virtual std::int32_t GetRelayState(std::string relayName) = 0;
    virtual std::int32_t GetRelayStates(std::string relayList, std::vector<std::int32_t>& states) = 0;
    virtual std::int32_t GetOdometers(std::string relayList, std::vector<std::int32_t>& counts) = 0;
    virtual std::int32_t AddRelayLevelExcludeList(std::string excludeList, std::string name) = 0;
    // The name given when the list was added is all that identifies it here; the list's text is
    // not passed again.
    virtual std::int32_t RemoveRelayLevelExcludeList(std::string name) = 0;
    virtual std::int32_t LoadState(std::int32_t id) = 0;
    virtual std::int32_t OpenLogFile(std::string fileName, std::string accessMode) = 0;
    virtual std::int32_t CloseLogFile() = 0;
    virtual std::int32_t AddPathLevelExcludeList(std::string excludeList, std::string name) = 0;
    virtual std::int32_t RemovePathLevelExcludeList(std::string name) = 0;
    virtual std::int32_t ExternalConnection(std::string channel1, std::string channel2) = 0;
    virtual std::int32_t get_ListOfAttenuators(std::string& val) = 0;
    virtual std::int32_t get_ListOfChannels(std::string& val) = 0;
    virtual std::int32_t get_ListOfParallelIOs(std::string& val) = 0;
    virtual std::int32_t get_ListOfRelays(std::string& val) = 0;
    virtual std::int32_t get_SerialNumber(std::string& val) = 0;
    virtual std::int32_t get_InstrumentHardwareRevision(std::string& val) = 0;
    virtual std::int32_t get_VerifyRelayState(bool& val) = 0;
    virtual std::int32_t put_VerifyRelayState(bool val) = 0;

    // Null until set, and not deleted by the destructor, so each object's owner must keep it alive
    // for as long as it can be reached from here.
    ImpSwitchAttenuators* attenuatorCollection = nullptr;
    ImpSwitchParallelIOs* parallelIOCollection = nullptr;
    ImpSwitchSelfTest* selfTest = nullptr;
    ImpSwitchFpOpen* fpOpen = nullptr;
    // The owner type is this interface, so the virtual accessors above fit the bindings and a call
    // lands in the override.
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> ListOfAttenuators;
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> ListOfChannels;
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> ListOfParallelIOs;
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> ListOfRelays;
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> SerialNumber;
    PropertyBinding<LibSwitchInstrumentSpecific, std::string> InstrumentHardwareRevision;
    PropertyBinding<LibSwitchInstrumentSpecific, bool> VerifyRelayState;
};
