#pragma once
// The root node and generic part of the driver object: the session's strings, the six IVI option
// flags, the option and name tables, Initialize and Close in their order, the inherent defaults,
// the call-context stack, the trace sink and the coercion-record list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/config/ConfigStore.h"
#include "framework/options/OptionPairs.h"
#include "framework/trace/CTraceSink.h"
#include "framework/tree/CNode.h"
#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace framework {

// A configurable initial setting as the store types it: text, 32-bit integer, double, or a
// boolean kept as the 16-bit integer -1 or 0.
using InitialSetting = std::variant<std::string, std::int32_t, double, std::int16_t>;

class CDriver : public CNode, public IEnumFormatter {
public:
    CDriver();
    ~CDriver() override;

    HRESULT FinalConstruct() override;
    // A driver released while initialised ends its session first, as Close does.
    void FinalRelease() override;
    virtual HRESULT OnFinalConstruct() = 0;
    virtual void OnFinalRelease() = 0;

    // Inherent sequences. Strings arrive converted from the COM arguments; a null resource name
    // arrives as `resourceName == nullptr`.
    virtual HRESULT Initialize(const std::string* resourceName, bool idQuery, bool reset,
                               const std::string& optionString);
    virtual HRESULT Close();

    // Hooks of the sequences.
    virtual HRESULT IdentifyInstrument() { return S_OK; }
    virtual HRESULT InitializeIO() { return S_OK; }
    // Without an instrument I/O object there is no status to clear.
    virtual HRESULT ClearInstrumentStatus() { return S_OK; }
    virtual HRESULT CloseIO() { return S_OK; }
    virtual HRESULT RestoreInitialOptions();
    // The driver's own Reset through its utility interface, so that its method body runs.
    virtual HRESULT ResetThroughInterface() { return Reset(); }
    // The Initialize of step 4: store, option string and DriverSetup.
    virtual HRESULT CreateConfigStore(std::shared_ptr<IIviConfigStore>& store);

    // CNode operations answered here.
    void AddTreeReference() override {}
    void ReleaseTreeReference() override {}
    CDriver* GetDriver() override { return this; }
    CNode* GetRootNode() override { return this; }
    CTraceSink* GetTraceSink() override { return traceSink_.get(); }
    std::vector<std::string>* GetCoercionList() override { return &coercionRecords_; }
    std::string GetModel() override { return initialized_ ? model_ : std::string(); }
    std::string GetIoResourceDescriptor() override { return ioResourceDescriptor_; }
    std::string GetInitOption(const std::string& name) override;
    std::string GetDriverSetupOption(const std::string& name) override;
    bool GetConfigurableInitialSetting(const std::string& name, bool& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, double& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, std::int32_t& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, std::string& value) override;
    bool GetConfigurableInitialSetting(const std::string& name, InitialSetting& value);
    std::string GetPhysicalName(const std::string& virtualName) override;
    std::string GetVirtualName(const std::string& physicalName) override;
    std::string GetVirtualName(const std::string& repCapName, const std::string& physicalName) override;
    bool IsInitialized() override { return initialized_; }
    bool IsCacheEnabled() override { return cache_; }
    bool IsInterchangeCheckEnabled() override { return interchangeCheck_; }
    bool IsQueryInstrumentStatusEnabled() override { return queryInstrumentStatus_; }
    bool IsRangeCheckEnabled() override { return rangeCheck_; }
    bool IsRecordCoercionsEnabled() override { return recordCoercions_; }
    bool IsSimulating() override { return simulate_; }

    // Option string and DriverSetup.
    HRESULT ProcessOptionString(const std::string& optionString);
    HRESULT ProcessDriverSetup(const std::string& driverSetup);
    HRESULT ProcessDriverSetupOption(const std::string& name, const std::string& value);
    HRESULT ProcessInitOption(const std::string& name, const std::string& value);

    // The configuration step.
    HRESULT InitializeConfiguration(const std::string& resourceName, const std::string& optionString);
    HRESULT LoadDriverConfiguration(IIviDriverSession* pDriverSession);
    HRESULT LoadDriverConfigurationSettings(IIviDriverSession* spDriverSession);
    HRESULT LoadConfigurableInitialSettings(IIviSoftwareModule* spSoftwareModule);
    HRESULT LoadConfigurableInitialSettings(IIviStructure* spConfigSettings);
    HRESULT LoadVirtualNames(IIviDriverSession& session);
    HRESULT LoadSoftwareModuleNames(IIviSoftwareModule& softwareModule);

    HRESULT StartTrace();
    // The folder of the trace's stylesheet.
    virtual std::string TraceFolder();

    // The inherent defaults with COM arguments: a null output reports message 22 with the
    // method's name and "val" (or the parameter named), outputs are cleared first.
    HRESULT get_Initialized(VARIANT_BOOL* val);
    HRESULT get_Description(BSTR* val);
    HRESULT get_Revision(BSTR* val);
    HRESULT get_Vendor(BSTR* val);
    HRESULT get_GroupCapabilities(BSTR* val);
    HRESULT get_Identifier(BSTR* val);
    HRESULT get_SupportedInstrumentModels(BSTR* val);
    HRESULT get_InstrumentModel(BSTR* val);
    HRESULT get_InstrumentManufacturer(BSTR* val);
    HRESULT get_InstrumentFirmwareRevision(BSTR* val);
    HRESULT get_SpecificationMajorVersion(LONG* val);
    HRESULT get_SpecificationMinorVersion(LONG* val);
    HRESULT get_LogicalName(BSTR* val);
    HRESULT get_IoResourceDescriptor(BSTR* val);
    HRESULT get_DriverSetup(BSTR* val);
    HRESULT get_Cache(VARIANT_BOOL* val);
    HRESULT get_InterchangeCheck(VARIANT_BOOL* val);
    HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val);
    HRESULT get_RangeCheck(VARIANT_BOOL* val);
    HRESULT get_RecordCoercions(VARIANT_BOOL* val);
    HRESULT get_Simulate(VARIANT_BOOL* val);
    HRESULT GetNextCoercionRecord(BSTR* val);
    HRESULT GetNextInterchangeWarning(BSTR* pbstrWarning);
    HRESULT get_NativeCHandle(LONG* val);
    // Without an instrument I/O object these answer only while simulating; otherwise the
    // operation is not supported (message 9).
    HRESULT Disable();
    HRESULT Reset();
    HRESULT ResetWithDefaults();
    HRESULT SelfTest(SHORT* TestResult, BSTR* TestMessage);
    HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage);
    // Message 9 with the method's own name.
    HRESULT LockObject() { return NotSupported("LockObject"); }
    HRESULT UnlockObject() { return NotSupported("UnlockObject"); }
    HRESULT ClearInterchangeWarnings() { return NotSupported("ClearInterchangeWarnings"); }
    HRESULT ResetInterchangeCheck() { return NotSupported("ResetInterchangeCheck"); }
    HRESULT AttachToExistingCSession() { return NotSupported("AttachToExistingCSession"); }
    // A configurable initial setting as the store typed it.
    bool GetConfigurableInitialSetting(const std::string& name, VARIANT& value) override;

    // Inherent defaults that this framework can answer without an instrument I/O object.
    virtual HRESULT InvalidateAllAttributes();
    virtual HRESULT put_Cache(bool value);
    virtual HRESULT put_InterchangeCheck(bool value);
    virtual HRESULT put_QueryInstrumentStatus(bool value);
    virtual HRESULT put_RangeCheck(bool value);
    virtual HRESULT put_RecordCoercions(bool value);
    virtual HRESULT put_Simulate(bool value);
    // Message 9 with the method's own name.
    HRESULT NotSupported(const std::string& method) { return ReportError(9, method); }
    std::string GetNextCoercionRecord();

    CErrorReporter* GetErrorReporter() override;
    // The product's reporter, made at final construction; the tree owns it from here on.
    void SetErrorReporter(std::unique_ptr<CErrorReporter> reporter);
    const CallContextStack* GetCallContextProvider() const { return &share_->calls; }

    // Without an instrument I/O object there is no status register to read.
    HRESULT PollInstrumentErrors() override { return S_OK; }
    const CMethodKey* GetCallContext() override { return CurrentCallContext(); }
    HRESULT EnumValueToCommand(const std::string& enumType, std::int32_t value,
                               std::string& command) override;
    HRESULT EnumCommandToValue(const std::string& enumType, const std::string& command,
                               std::int32_t& value) override;
    std::int32_t EnumLongestCommand(const std::string& enumType) override;

    // The call-context stack shared by the whole tree.
    const CMethodKey* CurrentCallContext() const { return share_->calls.Current(); }
    void PushCallContext(const CMethodKey* key) { share_->calls.Push(key); }
    void PopCallContext() { share_->calls.Pop(); }

    bool IsResetRequested() const { return resetRequested_; }
    bool IsIdQueryRequested() const { return idQueryRequested_; }
    void SetQueryInstrumentStatus(bool value) { queryInstrumentStatus_ = value; }

    // Read-only views of what Initialize filled.
    const std::string& OptionString() const { return optionString_; }
    const std::string& LogicalName() const { return logicalName_; }
    const std::string& DriverSetup() const { return driverSetup_; }
    const OptionPairs& InitOptions() const { return initOptions_; }
    const OptionPairs& DriverSetupOptions() const { return driverSetupOptions_; }
    const std::unordered_map<std::string, std::string>& VirtualNames() const { return virtualNames_; }
    const std::unordered_map<std::string, std::string>& PhysicalNames() const { return physicalToVirtual_; }
    const std::unordered_map<std::string, std::string>& RepCapNames() const { return repCapNames_; }

    struct InitialOptions {
        bool cache, interchangeCheck, queryInstrumentStatus, rangeCheck, recordCoercions, simulate;
    };
    InitialOptions GetInitialOptions() const { return initialOptions_; }

    // Identity strings, set by the product at construction.
    std::string iviCPrefix, identifier, vendor, description, revision, groupCapabilities, supportedModels,
        defaultModel;
    std::int32_t specificationMajorVersion = 0;
    std::int32_t specificationMinorVersion = 0;
    bool interchangeCheckSupported = false;
    std::int32_t selfTestTimeout = 30000, disableTimeout = 30000, resetTimeout = 30000;
    std::int32_t maxCoercionRecords = 0;

    // Filled by the product's IdentifyInstrument.
    std::string instrumentManufacturer, instrumentSerialNumber, instrumentFirmwareRevision,
        instrumentIdentity;
    const std::string& ModelText() const { return model_; }
    void SetModel(std::string model) { model_ = std::move(model); }

protected:
    void resetFlags();
    // Close's work for a driver whose clients are gone: the session ends, the trace file closes,
    // and every node is detached, so that a child a client still holds answers as uninitialised.
    void endSessionOnRelease();
    void captureInitialOptions();

private:
    bool cache_ = false, interchangeCheck_ = false, queryInstrumentStatus_ = false, rangeCheck_ = false,
         recordCoercions_ = false, simulate_ = false;
    InitialOptions initialOptions_{};
    bool resetRequested_ = false, idQueryRequested_ = false, initialized_ = false;
    std::string optionString_, logicalName_, ioResourceDescriptor_, driverSetup_, model_;
    OptionPairs initOptions_, driverSetupOptions_;
    std::unordered_map<std::string, InitialSetting> initialSettings_;
    std::unordered_map<std::string, std::string> virtualNames_, physicalToVirtual_, repCapNames_;
    std::vector<std::string> coercionRecords_;
    std::unique_ptr<CTraceSink> traceSink_;
};

} // namespace framework
