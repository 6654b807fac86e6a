/*
 * Offers the same driver settings by two routes: the overrides, called through the abstract
 * interface, and the PropertyBinding members, which call those overrides through member pointers.
 * Both routes end in one framed method working on the session core, so locking, logging and error
 * mapping do not depend on the route taken.
 */
#pragma once
// The driver-operation capability over the session core's options.
#include "core/capabilities/PropertyBinding.h"
#include "core/capabilities/zeltoInherentCapabilityDriverOperation.h"

class ImpZeltoInherent;

// The bindings hold the address of the object that built them, so a copied object's bindings would
// still call into the source object.
class ImpZeltoInherentCapabilityDriverOperation : public zeltoInherentCapabilityDriverOperation {
public:
    using Self = ImpZeltoInherentCapabilityDriverOperation;

    explicit ImpZeltoInherentCapabilityDriverOperation(ImpZeltoInherent* core);

    std::int32_t ClearInterchangeWarnings() override;
    std::int32_t GetNextCoercionRecord(std::string& val) override;
    std::int32_t GetNextInterchangeWarning(std::string& val) override;
    std::int32_t InvalidateAllAttributes() override;
    std::int32_t ResetInterchangeCheck() override;
    std::int32_t get_DriverSetup(std::string& val) override;
    std::int32_t get_IoResourceDescriptor(std::string& val) override;
    std::int32_t get_LogicalName(std::string& val) override;
    std::int32_t get_InterchangeCheck(bool& val) override;
    std::int32_t put_InterchangeCheck(bool val) override;
    std::int32_t get_Cache(bool& val) override;
    std::int32_t put_Cache(bool val) override;
    std::int32_t get_QueryInstrumentStatus(bool& val) override;
    std::int32_t put_QueryInstrumentStatus(bool val) override;
    std::int32_t get_RangeCheck(bool& val) override;
    std::int32_t put_RangeCheck(bool val) override;
    std::int32_t get_RecordCoercions(bool& val) override;
    std::int32_t put_RecordCoercions(bool val) override;
    std::int32_t get_Simulate(bool& val) override;
    std::int32_t put_Simulate(bool val) override;

    // The three text properties are bound without a setter; test readOnly() before calling set(),
    // which calls through the setter pointer unchecked.
    PropertyBinding<Self, std::string> DriverSetup;
    PropertyBinding<Self, std::string> IoResourceDescriptor;
    PropertyBinding<Self, std::string> LogicalName;
    PropertyBinding<Self, bool> InterchangeCheck;
    PropertyBinding<Self, bool> Cache;
    PropertyBinding<Self, bool> QueryInstrumentStatus;
    PropertyBinding<Self, bool> RangeCheck;
    PropertyBinding<Self, bool> RecordCoercions;
    PropertyBinding<Self, bool> Simulate;
    // Not owned: it is never deleted here and must outlive this object, since every method
    // dereferences it without a null check.
    ImpZeltoInherent* core;
};
