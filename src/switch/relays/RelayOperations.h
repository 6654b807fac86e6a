#pragma once
// The relay-level operations on the commanded coil image and the cards: closing and opening
// relays, their states, their odometers and stored relay configurations. Tarlo failures of one
// card never stop the others; the last one is raised after every card was handled.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ZeltoSwitchEnums.h"
#include "switch/coils/CoilContext.h"

class RelayOperations {
public:
    // writeCoils sends the changed coil words, readCoils refreshes the context's readImage from the
    // cards of the module indices given.
    using ReadCoils = std::function<void(const std::set<std::int32_t>& modules)>;
    RelayOperations(const CoilContext& context, std::function<void()> writeCoils, ReadCoils readCoils);

    void SetRelays(const std::string& list, bool close);
    std::vector<std::int32_t> GetRelayStates(const std::string& list);
    std::int32_t GetRelayState(const std::string& name);
    std::vector<std::int32_t> GetOdometers(const std::string& list);
    // One value per relay of the list; values beyond the list are ignored.
    void SetOdometers(const std::string& list, const std::vector<std::int32_t>& values);
    void LoadState(std::int32_t id);

private:
    CoilContext context_;
    std::function<void()> writeCoils_;
    ReadCoils readCoils_;
};
