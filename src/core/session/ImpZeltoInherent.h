#pragma once
// The instrument session every part of the driver hangs from: it owns the error object, both log
// files, the options, the device link, the product's model and the packet-streaming manager, runs
// Initialize and Close, and leaves the product's own start-up and shut-down to six hooks. Every
// capability and part object keeps a plain pointer to it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/frame/FrameServices.h"
#include "core/options/DriverOptions.h"
#include "core/options/DriverSetupProductHook.h"
#include "core/session/SessionModel.h"
#include "core/session/zeltoInherent.h"
#include "link/device/DeviceLinkCore.h"
#include "link/errors/ErrorManager.h"
#include "link/log/FunctionLogger.h"
#include "platform/StopLine.h"

class ClientManager;
class StreamManager;

class ImpZeltoInherent : public zeltoInherent,
                         public FrameServices,
                         public DeviceLinkCore,
                         public DriverSetupProductHook {
public:
    // Takes over the product's model, any class with the flags connected and relayLevelMode. Raises
    // what the packet-streaming manager's start-up raises.
    template <class Model>
    explicit ImpZeltoInherent(std::unique_ptr<Model> model)
        : ImpZeltoInherent(OwnedModel(std::move(model))) {}
    // Closes the log files but sends nothing to the cards: the product's destructor shuts the
    // devices down before this runs.
    ~ImpZeltoInherent() override;
    ImpZeltoInherent(const ImpZeltoInherent&) = delete;
    ImpZeltoInherent& operator=(const ImpZeltoInherent&) = delete;

    std::int32_t Close() override;
    std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset) override;
    std::int32_t Initialize(const std::string& resourceName, bool idQuery, bool reset,
                            const std::string& optionString) override;
    std::int32_t get_Initialized(bool& val) override;

    // Product hooks. GetDriverClassNames (the card classes discovery accepts) and
    // ParseDriverSetupOption (every DriverSetup key the core does not know; unknown ones raise
    // 0x8004704B) come with the device-link and option-parser interfaces.
    virtual void RegisterClassErrorMessages() = 0;
    virtual void InitializeDevice(bool reset) = 0;
    virtual void CloseDevice() = 0;
    virtual bool RequiresDdsData() { return false; }

    // The repeated-capability name as the driver looks it up: trimmed, and slot-qualified when the
    // session drives exactly one card and the name has no qualifier.
    std::string QualifyName(const std::string& name);

    // Options, slot lists and slot map from the option string; opens the log files it names.
    void ParseOptionString(const std::string& optionString);
    // The option string's boolean forms, for the product's DriverSetup keys.
    bool ParseBool(const std::string& value) const;

    // Platform paths and DDS checks, asked right after the cards are connected.
    void DiscoverPlatformPaths();
    std::string GetPlatformPath(const std::string& cardPath);
    std::int32_t CountDdsEnabledDevices();
    std::int32_t CountDevicesWithoutDdsStream();

    // Pulled by the faces' stop calls before they queue for the session: ends a wait for the cards
    // that holds it (see platform/StopLine.h). Read without the session's lock.
    StopLine stopLine;

    // FrameServices
    std::recursive_mutex& sessionLock() override { return sessionLock_; }
    ErrorManager& errorManager() override { return errorManager_; }
    FunctionLogger& functionLogger() override { return functionLogger_; }
    bool isConnected() const override { return state.connected; }
    bool isRelayLevelMode() const override { return state.relayLevelMode; }
    // A product without a scan part never scans.
    std::int32_t QueryIsScanning() override { return 0; }

    // DeviceLinkCore
    ErrorManager& deviceLinkErrors() override { return errorManager_; }
    std::deque<std::string>& deviceLinkSlotLists() override { return slotLists; }
    std::deque<std::int32_t> deviceLinkSlotListMainframes() override { return slotListMainframes; }
    std::string deviceLinkResourceName() override { return options.IoResourceDescriptor; }

    const ErrorManager& errorManager() const { return errorManager_; }
    SelfTestLogger& selfTestLogger() { return selfTestLogger_; }

private:
    std::recursive_mutex sessionLock_;
    ErrorManager errorManager_;
    FunctionLogger functionLogger_;
    SelfTestLogger selfTestLogger_;

public:
    DriverOptions options;
    // Created at the first Initialize and kept for the life of the core; Close only resets it.
    std::unique_ptr<ClientManager> clientManager;
    OwnedModel state;
    std::unique_ptr<StreamManager> streamManager;
    std::int32_t platformGroup = -1;
    // One comma-separated slot list per mainframe.
    std::deque<std::string> slotLists;
    // The mainframe number of each list of slotLists that the option string gave.
    std::deque<std::int32_t> slotListMainframes;
    // Slot text to the text given after "=" in the DriverSetup slot list.
    std::map<std::string, std::string> slotMap;

private:
    explicit ImpZeltoInherent(OwnedModel model);

    void runInitialize(const std::string& resourceName, bool idQuery, bool reset,
                       const std::string& optionString);
    void checkOptionConflicts();
    void createDeviceLink();
    void connectDevices(const std::string& resourceName, bool reset);
    void closeLogsOpenedSince(bool callLogWasOpen, bool selfTestLogWasOpen);
};

// The slot qualifier of channel and relay names: the decimal number followed by "!".
std::string instrumentNamePrefix(std::int32_t n);
