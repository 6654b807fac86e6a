#pragma once
// The COM driver object: the root of the framework's tree, owner of the driver core for its whole
// life, and the implementation of every interface of the class. Each interface method is a body
// (src/driver/frame/Body.h) around a product hook named after the interface and the method; the
// hooks do the method's own work, as a rule one call of the core inside callCore.
#include <string>
#include <vector>

#include "ZeltoSwitchInterfaces.h"
#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/object/CollectionParts.h"
#include "driver/object/PathParts.h"
#include "driver/object/ScanParts.h"
#include "driver/object/SpecificParts.h"
#include "driver/object/StopLineSource.h"
#include "framework/tree/DriverObject.h"
#include "platform/Dispatch.h"
#include "platform/ErrorInfo.h"

class LibSwitch;
class ImpSwitchPath;
class ImpSwitchScan;
class ImpSwitchInstrumentSpecific;

class ZeltoSwitch
    : public framework::_Driver<ZeltoSwitch>,
      public IZeltoSwitch,
      public IIviSwtch,
      public IIviDriverOperation,
      public IIviDriverIdentity,
      public IIviDriverUtility,
      public IZeltoStopLineSource,
      public driver::ProductPathPart,
      public driver::ClassPathPart,
      public driver::ProductScanPart,
      public driver::ClassScanPart,
      public driver::InstrumentSpecificPart,
      public driver::SelfTestPart,
      public driver::FpOpenPart,
      public driver::CollectionPart<IZeltoSwitchChannels, IZeltoSwitchChannel, driver::channelsRow>,
      public driver::CollectionPart<IIviSwtchChannels, IIviSwtchChannel, driver::classChannelsRow>,
      public driver::CollectionPart<IZeltoSwitchParallelIOs, IZeltoSwitchParallelIO, driver::parallelIOsRow>,
      public driver::CollectionPart<IZeltoSwitchAttenuators, IZeltoSwitchAttenuator, driver::attenuatorsRow> {
public:
    ZeltoSwitch();
    static std::span<const QITableEntry> interfaceTable();
    static CLSID GetObjectCLSID() { return CLSID_ZeltoSwitch; }

    HRESULT FinalConstruct();
    void FinalRelease() override;

    // ---- framework hooks
    HRESULT OnFinalConstruct() override;
    void OnFinalRelease() override;
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    void ResetNodeState() override {}
    std::string GetClassName() override { return "ZeltoSwitch"; }
    bool InstrumentSupported() override { return true; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override;
    HRESULT GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& names) override;
    const framework::ModelFamilyTable& GetModelFamilyTable() override;
    HRESULT InitializeIO() override;
    HRESULT IdentifyInstrument() override;
    HRESULT CloseIO() override;
    // The core clears the instrument status itself (it receives QueryInstrStatus in its options).
    HRESULT ClearInstrumentStatus() override { return S_OK; }
    HRESULT ResetThroughInterface() override;

    // The COM error of a core failure: its code, "ZeltoSwitch: " and its text, no help file.
    HRESULT ReportCoreException(const Wardek::ZeltoException& e);
    // What the core received at the last InitializeIO.
    const std::string& CoreOptionString() const { return coreOptions_; }
    LibSwitch* Core() const { return core_; }

    // ---- ISupportErrorInfo, IProvideClassInfo (bases from the framework's driver class)
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT GetClassInfo(ITypeInfo** info) override;

    // ---- IIviDriver (reached through IZeltoSwitch and IIviSwtch alike)
    HRESULT Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset,
                       BSTR OptionString) override;
    HRESULT Close() override;
    HRESULT get_DriverOperation(IIviDriverOperation** val) override;
    HRESULT get_Identity(IIviDriverIdentity** val) override;
    HRESULT get_Utility(IIviDriverUtility** val) override;
    HRESULT get_Initialized(VARIANT_BOOL* val) override;
    // ---- IZeltoSwitch, IIviSwtch
    HRESULT get_Channels(IZeltoSwitchChannels** val) override;
    HRESULT get_Path(IZeltoSwitchPath** val) override;
    HRESULT get_Scan(IZeltoSwitchScan** val) override;
    HRESULT get_InstrumentSpecific(IZeltoSwitchInstrumentSpecific** val) override;
    HRESULT get_Channels(IIviSwtchChannels** val) override;
    HRESULT get_Path(IIviSwtchPath** val) override;
    HRESULT get_Scan(IIviSwtchScan** val) override;

    // ---- IIviDriverOperation
    HRESULT get_Cache(VARIANT_BOOL* val) override;
    HRESULT put_Cache(VARIANT_BOOL val) override;
    HRESULT get_DriverSetup(BSTR* val) override;
    HRESULT get_InterchangeCheck(VARIANT_BOOL* val) override;
    HRESULT put_InterchangeCheck(VARIANT_BOOL val) override;
    HRESULT get_LogicalName(BSTR* val) override;
    HRESULT get_IoResourceDescriptor(BSTR* val) override;
    HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val) override;
    HRESULT put_QueryInstrumentStatus(VARIANT_BOOL val) override;
    HRESULT get_RangeCheck(VARIANT_BOOL* val) override;
    HRESULT put_RangeCheck(VARIANT_BOOL val) override;
    HRESULT get_RecordCoercions(VARIANT_BOOL* val) override;
    HRESULT put_RecordCoercions(VARIANT_BOOL val) override;
    HRESULT get_Simulate(VARIANT_BOOL* val) override;
    HRESULT put_Simulate(VARIANT_BOOL val) override;
    HRESULT InvalidateAllAttributes() override;
    HRESULT ClearInterchangeWarnings() override;
    HRESULT GetNextInterchangeWarning(BSTR* val) override;
    HRESULT ResetInterchangeCheck() override;
    HRESULT GetNextCoercionRecord(BSTR* val) override;

    // ---- IIviComponentIdentity, IIviDriverIdentity
    HRESULT get_Description(BSTR* val) override;
    HRESULT get_Revision(BSTR* val) override;
    HRESULT get_Vendor(BSTR* val) override;
    HRESULT get_Identifier(BSTR* val) override;
    HRESULT get_InstrumentManufacturer(BSTR* val) override;
    HRESULT get_InstrumentModel(BSTR* val) override;
    HRESULT get_InstrumentFirmwareRevision(BSTR* val) override;
    HRESULT get_SupportedInstrumentModels(BSTR* val) override;
    HRESULT get_GroupCapabilities(BSTR* val) override;
    HRESULT get_SpecificationMajorVersion(LONG* val) override;
    HRESULT get_SpecificationMinorVersion(LONG* val) override;

    // ---- IIviDriverUtility
    HRESULT Disable() override;
    HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) override;
    HRESULT LockObject() override;
    HRESULT Reset() override;
    HRESULT ResetWithDefaults() override;
    HRESULT SelfTest(LONG* TestResult, BSTR* TestMessage) override;
    HRESULT UnlockObject() override;

    // ---- IZeltoStopLineSource (the C face's, internal)
    StopLine* GetStopLine() override { return stopLine_; }

    // IUnknown comes from CComObject<ZeltoSwitch>.
    using framework::CNode::QueryInterface;

protected:
    // What the interface parts reach: this node and the core's parts.
    framework::CNode& node() override { return *this; }
    LibSwitchPath& corePath() override;
    driver::ProductPathPart& productPath() override { return *this; }
    LibSwitchScan& coreScan() override;
    IZeltoSwitchScan& productScan() override { return *this; }
    LibSwitchInstrumentSpecific& coreSpecific() override;
    LibSwitchSelfTest& coreSelfTest() override;
    LibSwitchFpOpen& coreFpOpen() override;
    StopLine* stopLine() override { return stopLine_; }

    // An interface of this same object, with one reference added.
    template <class I, class Out> HRESULT handOut(Out** val) {
        return static_cast<framework::CNode*>(this)->QueryInterface(I::iid, reinterpret_cast<void**>(val));
    }
    // Runs core work and turns its failures into the call's COM error.
    template <class Work> HRESULT core(Work&& work) {
        return driver::callCore(*this, std::forward<Work>(work));
    }

    LibSwitch* core_ = nullptr;
    ImpSwitchPath* path_ = nullptr;
    ImpSwitchScan* scan_ = nullptr;
    ImpSwitchInstrumentSpecific* instrumentSpecific_ = nullptr;
    StopLine* stopLine_ = nullptr; // the core's, which lives as long as this object
    bool idQuery_ = false;
    bool reset_ = false;
    std::string coreOptions_;
};
