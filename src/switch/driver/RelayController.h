#pragma once
// The relay-level operations shared by the core and the instrument-specific capability (bodies in
// src/switch/relays/); the driver object builds it and sets its group at start-up.
#include <cstdint>
#include <string>
#include <vector>

class ImpZeltoInherent;

class RelayController {
public:
    explicit RelayController(ImpZeltoInherent* core) : core(core) {}

    // Closes (true) or opens (false) every relay of the list and sends the coils.
    void SetRelays(const std::string& relayList, bool close);
    std::vector<std::int32_t> GetRelayStates(const std::string& relayList);
    std::int32_t GetRelayState(const std::string& relayName);
    std::vector<std::int32_t> GetOdometers(const std::string& relayList);
    void SetOdometers(const std::string& relayList, const std::vector<std::int32_t>& values);
    // Loads stored relay configuration id of every card into the commanded image and sends it.
    void LoadState(std::int32_t id);

    ImpZeltoInherent* core;
    // Read back and compare the coils after every coil write; kept across Close and Initialize.
    bool VerifyRelayState = false;
    // "switch/" of every card, a group of its own, set at start-up.
    std::int32_t relayGroup = -1;
};
