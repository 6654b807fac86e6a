#pragma once
// Sessions for the path tests: a switch driver object opened on one test card in slot 102, simulated
// or on the card emulator, and the outcome of a public call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/session/SessionTestSupport.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/LibSwitchPath.h"
#include "switch/model/ImpSwitchState.h"
#include "switch/parts/ImpSwitchParallelIOs.h"

namespace pathtest {

// The card definitions of simulated sessions are read from the test cards' folder.
inline void useTestCardFolder() {
    setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
}

inline std::string simulatedOptions(const std::string& card, const std::string& moreSetup = {}) {
    return "Simulate=true, DriverSetup=Slots=(2=" + card + ")" + moreSetup;
}

// A port added to an open driver after start-up, as if its card had defined it.
inline ImpSwitchParallelIO& addPort(ImpSwitch& driver, ParallelIOEntry entry) {
    driver.switchState->parallelIOs.push_back(std::move(entry));
    auto& items = driver.parallelIOCollection->items;
    items.append(std::make_unique<ImpSwitchParallelIO>(&driver, driver.switchState->parallelIOs.back()));
    return *items.at(items.size() - 1);
}

class PathSession {
public:
    PathSession() { useTestCardFolder(); }
    ~PathSession() {
        try {
            lib->Close();
        } catch (...) {
        }
    }

    Outcome open(const std::string& resource, const std::string& options) {
        return outcomeOf([&] { lib->Initialize(resource, false, true, options); });
    }
    Outcome openSimulated(const std::string& card, const std::string& moreSetup = {}) {
        return open("TCPIP0::127.0.0.1::INSTR", simulatedOptions(card, moreSetup));
    }

    // A name of the only card, qualified with its slot.
    std::string qualified(const std::string& name) { return model().singleModulePrefix + name; }
    ImpSwitch& driver() { return static_cast<ImpSwitch&>(*lib); }
    LibSwitchPath& path() { return *lib->Path; }
    ImpSwitchState& model() { return *driver().switchState; }
    // The commanded coil words of the only card.
    std::vector<std::uint32_t> commandedWords() {
        const auto& images = model().images.commanded;
        return images.empty() ? std::vector<std::uint32_t>{} : images[0].words;
    }

    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

} // namespace pathtest
