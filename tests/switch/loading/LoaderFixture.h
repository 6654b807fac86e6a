/*
 * Gives a test everything a load reads and fills as plain members. A test sets options and maps,
 * calls connect to open the link and build the module list, then calls load and looks at the same
 * members for the result. Errors of the driver come back from load as a code and a text. Nothing
 * is cleared between loads, so a test that loads twice sees what the first one left.
 */
#pragma once
// A module definition loader over a real device link, without a driver object: the link connects
// to emulated cards (or simulates them), and the loader fills a switch model of its own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/options/DriverOptions.h"
#include "link/device/FakeClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/device/ResourceString.h"
#include "link/errors/InternalException.h"
#include "link/errors/ZeltoException.h"
#include "switch/loading/ModuleDefinitionLoader.h"
#include "switch/loading/ModuleList.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"

namespace loadingtest {

// The code and text a call failed with; code 0 when it succeeded.
struct Failure {
    ErrorCode code = 0;
    std::string text;
};

// An exception of neither type passes through to the caller, so a test that expects another type
// calls the loader directly.
inline Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const InternalException& e) {
        return {e.code, e.message};
    } catch (const Wardek::ZeltoException& e) {
        return {e.code(), e.text()};
    }
    return {};
}

class LoaderFixture : public ::testing::Test {
protected:
    LoaderFixture() {
        link.core = &core;
        state.topology = std::make_unique<SwitchTopology>(errors);
        useTestDefinitionFolder();
    }
    // Runs before the members are destroyed, so the link and its core still exist when the client
    // is closed.
    ~LoaderFixture() override { link.closeTarloClient(); }

    void connect(const std::string& resourceName) {
        // The option is copied at this point, so a test has to set Simulate before it connects.
        link.simulate = options.Simulate;
        link.connect(splitResourceList(resourceName));
        buildModuleList(link, state.modules, state.singleModulePrefix);
    }
    // Builds a new loader from the current members on each call, so options changed after connect
    // still reach the next load.
    ModuleDefinitionLoader loader() {
        return ModuleDefinitionLoader({link, errors, options, slotMap, overrideDcfFiles, disableInUseCheck},
                                      {state.modelTargets(), state.modules, cardModels, definitionModels,
                                       state.manufacturerBySlot, state.modelBySlot, numberOfColumns,
                                       numberOfRows});
    }
    Failure load() {
        return failureOf([&] { loader().LoadModuleDefinitions(); });
    }
    bool hasRelay(const std::string& name) const {
        const auto& names = state.images.relayNames;
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    FakeLinkCore core;
    HTTPClientManager link;
    // Declared before state, whose topology is built with it, so it is destroyed after that
    // topology.
    ErrorManager errors;
    DriverOptions options;
    std::map<std::string, std::string> slotMap;
    std::map<std::int32_t, std::string> overrideDcfFiles;
    bool disableInUseCheck = false;
    ImpSwitchState state;
    std::map<std::int32_t, std::string> cardModels;
    std::map<std::int32_t, std::string> definitionModels;
    std::int32_t numberOfColumns = -2;
    std::int32_t numberOfRows = -2;
};

} // namespace loadingtest
