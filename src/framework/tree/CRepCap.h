#pragma once
// A repeated-capability node: one channel, parallel I/O port or attenuator. It has no session
// state of its own; every question goes to the driver while the node is attached, and a detached
// node answers as uninitialised.
#include "framework/tree/CDriver.h"

namespace framework {

class CRepCap : public CNode {
public:
    const std::string& PhysicalName() const { return physicalName_; }
    std::int32_t Index() const { return index_; }

    CDriver* GetDriver() override;
    CNode* GetRootNode() override { return GetDriver(); }
    CTraceSink* GetTraceSink() override;
    // The driver's reporter, which a detached node keeps through the tree's share.
    CErrorReporter* GetErrorReporter() override;
    std::string GetModel() override;
    std::string GetIoResourceDescriptor() override;
    std::string GetInitOption(const std::string& name) override;
    std::string GetDriverSetupOption(const std::string& name) override;
    bool GetConfigurableInitialSetting(const std::string& name, bool& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, double& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, std::int32_t& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, std::string& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, VARIANT& value) override;
    std::string GetPhysicalName(const std::string& name) override;
    std::string GetVirtualName(const std::string& name) override;
    std::string GetVirtualName(const std::string& repCapName, const std::string& physicalName) override;
    bool IsInitialized() override { return GetRootPointer() != nullptr; }
    bool IsCacheEnabled() override;
    bool IsInterchangeCheckEnabled() override;
    bool IsQueryInstrumentStatusEnabled() override;
    bool IsRangeCheckEnabled() override;
    bool IsRecordCoercionsEnabled() override;
    bool IsSimulating() override;
    std::vector<std::string>* GetCoercionList() override;
    std::string GetPath() override;
    // The running call of the driver, or null when detached.
    const CMethodKey* CurrentCallContext();
    const CMethodKey* GetCallContext() override { return CurrentCallContext(); }
    HRESULT PollInstrumentErrors() override;

protected:
    void AttachAs(const std::string& physicalName, std::int32_t index) override {
        physicalName_ = physicalName;
        index_ = index;
    }

private:
    std::string physicalName_;
    std::int32_t index_ = 0;
    std::string path_;
};

} // namespace framework
