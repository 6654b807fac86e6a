#pragma once
// The driver's repeated-capability objects: one channel, parallel I/O port or attenuator each. An
// object keeps only its core item's physical name; every call looks the item up again in the core
// collection, since the core rebuilds its items at every initialisation. A detached object (after
// Close) answers every member with the not-initialised error.
#include "ZeltoSwitchInterfaces.h"
#include "framework/tree/DriverObject.h"

class LibSwitchChannel;
class LibSwitchParallelIO;
class LibSwitchAttenuator;

class ZeltoSwitchChannel : public framework::_RepCap<ZeltoSwitchChannel>,
                           public IZeltoSwitchChannel,
                           public IIviSwtchChannel,
                           public IZeltoSwitchCharacteristics,
                           public IIviSwtchCharacteristics {
public:
    static std::span<const QITableEntry> interfaceTable();
    using framework::CNode::QueryInterface;
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    std::string GetClassName() override { return "ZeltoSwitchChannel"; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override;

    // IZeltoSwitchChannel / IIviSwtchChannel: the flags are one body each; the class one forwards.
    HRESULT get_Characteristics(IZeltoSwitchCharacteristics** val) override;
    HRESULT get_Characteristics(IIviSwtchCharacteristics** val) override;
    HRESULT get_IsConfigurationChannel(VARIANT_BOOL* val) override;
    HRESULT put_IsConfigurationChannel(VARIANT_BOOL val) override;
    HRESULT get_IsSourceChannel(VARIANT_BOOL* val) override;
    HRESULT put_IsSourceChannel(VARIANT_BOOL val) override;

    // The characteristics: product getters cached; class getters of the same names serve both.
    HRESULT get_ACCurrentCarryMax(double* val) override;
    HRESULT get_ACCurrentSwitchingMax(double* val) override;
    HRESULT get_ACPowerCarryMax(double* val) override;
    HRESULT get_ACPowerSwitchingMax(double* val) override;
    HRESULT get_ACVoltageMax(double* val) override;
    HRESULT get_Bandwidth(double* val) override;
    HRESULT get_DCCurrentCarryMax(double* val) override;
    HRESULT get_DCCurrentSwitchingMax(double* val) override;
    HRESULT get_DCPowerCarryMax(double* val) override;
    HRESULT get_DCPowerSwitchingMax(double* val) override;
    HRESULT get_DCVoltageMax(double* val) override;
    HRESULT get_Impedance(double* val) override;
    HRESULT get_SettlingTime(double* val) override;
    HRESULT get_WireMode(LONG* val) override;

private:
    LibSwitchChannel& item();
};

class ZeltoSwitchParallelIO : public framework::_RepCap<ZeltoSwitchParallelIO>,
                              public IZeltoSwitchParallelIO {
public:
    static std::span<const QITableEntry> interfaceTable();
    using framework::CNode::QueryInterface;
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    std::string GetClassName() override { return "ZeltoSwitchParallelIO"; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override;

    HRESULT get_Data(LONG* val) override;
    HRESULT put_Data(LONG val) override;
    HRESULT get_OutputEnableMask(LONG* val) override;
    HRESULT put_OutputEnableMask(LONG val) override;

private:
    LibSwitchParallelIO& item();
};

class ZeltoSwitchAttenuator : public framework::_RepCap<ZeltoSwitchAttenuator>,
                              public IZeltoSwitchAttenuator {
public:
    static std::span<const QITableEntry> interfaceTable();
    using framework::CNode::QueryInterface;
    HRESULT OnInitialize() override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    std::string GetClassName() override { return "ZeltoSwitchAttenuator"; }
    const framework::RepCapTableEntry* const* GetRepCapTable() override;

    HRESULT get_Setting(double* val) override;
    HRESULT put_Setting(double val) override;

private:
    LibSwitchAttenuator& item();
};
