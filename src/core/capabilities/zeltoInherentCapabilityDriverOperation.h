/*
 * Declares the calls through which a client reads and changes how the driver runs, with results
 * passed back through reference arguments and an integer returned. In the session core's
 * implementation that integer is 0 on success, and failures arrive as exceptions.
 */
#pragma once
// The IVI inherent driver-operation group: how the driver runs.
#include <cstdint>
#include <string>

class zeltoInherentCapabilityDriverOperation {
public:
    // Virtual, so an implementation can be deleted through a pointer to this interface.
    virtual ~zeltoInherentCapabilityDriverOperation() = default;
    virtual std::int32_t ClearInterchangeWarnings() = 0;
    virtual std::int32_t GetNextCoercionRecord(std::string& val) = 0;
    virtual std::int32_t GetNextInterchangeWarning(std::string& val) = 0;
    virtual std::int32_t InvalidateAllAttributes() = 0;
    virtual std::int32_t ResetInterchangeCheck() = 0;
    // DriverSetup, IoResourceDescriptor and LogicalName have no put counterpart: callers can read
    // them but not change them here.
    virtual std::int32_t get_DriverSetup(std::string& val) = 0;
    virtual std::int32_t get_IoResourceDescriptor(std::string& val) = 0;
    virtual std::int32_t get_LogicalName(std::string& val) = 0;
    virtual std::int32_t get_InterchangeCheck(bool& val) = 0;
    virtual std::int32_t put_InterchangeCheck(bool val) = 0;
    virtual std::int32_t get_Cache(bool& val) = 0;
    virtual std::int32_t put_Cache(bool val) = 0;
    virtual std::int32_t get_QueryInstrumentStatus(bool& val) = 0;
    virtual std::int32_t put_QueryInstrumentStatus(bool val) = 0;
    virtual std::int32_t get_RangeCheck(bool& val) = 0;
    virtual std::int32_t put_RangeCheck(bool val) = 0;
    virtual std::int32_t get_RecordCoercions(bool& val) = 0;
    virtual std::int32_t put_RecordCoercions(bool val) = 0;
    virtual std::int32_t get_Simulate(bool& val) = 0;
    virtual std::int32_t put_Simulate(bool val) = 0;
};
