/*
 * Lets tests watch and steer the session core's calls into a product. InitializeDevice and
 * CloseDevice record the call first and then run the function a test has set, so a call that
 * throws is still counted.
 */
#pragma once
// A product on the session core that records its hooks, for tests of the core on its own.
#include <functional>
#include <memory>
#include <vector>

#include "core/options/OptionValues.h"
#include "core/session/ImpZeltoInherent.h"

class TestProduct : public ImpZeltoInherent {
public:
    TestProduct() : ImpZeltoInherent(std::make_unique<SessionModel>()) {}

    std::deque<std::string> GetDriverClassNames() override { return {"switch", "1"}; }
    void RegisterClassErrorMessages() override { ++registrations; }
    // This product has no setup keys of its own, so a key handed down to it is refused as a bad
    // name.
    void ParseDriverSetupOption(const std::string& key, const std::string&) override {
        options::raiseBadName(errorManager(), key);
    }
    void InitializeDevice(bool reset) override {
        resets.push_back(reset);
        if (onInitializeDevice) onInitializeDevice();
    }
    void CloseDevice() override {
        ++closes;
        if (onCloseDevice) onCloseDevice();
    }

    bool RequiresDdsData() override { return requiresDdsData; }

    bool requiresDdsData = false;
    int registrations = 0;
    std::vector<bool> resets;
    int closes = 0;
    std::function<void()> onInitializeDevice;
    std::function<void()> onCloseDevice;
};
