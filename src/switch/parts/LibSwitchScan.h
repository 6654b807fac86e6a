/*
 * Declares scan control purely as virtual methods, with no data and no bindings, so callers depend
 * on nothing but the method table. Settings can be written singly or in groups, through
 * ConfigureList and ConfigureTrigger.
 */
#pragma once
// The class-compliant scan interface, in the slot order the COM layer calls it by.
#include <cstdint>
#include <string>

// Table slots follow the order of declaration, so adding, removing or moving a method, the
// destructor included, shifts the later ones for a caller that goes by position.
class LibSwitchScan {
public:
    virtual ~LibSwitchScan() = default;
    virtual std::int32_t Abort() = 0;
    virtual std::int32_t ConfigureList(const std::string& list, std::int32_t mode) = 0;
    virtual std::int32_t Initiate() = 0;
    virtual std::int32_t SendSoftwareTrigger() = 0;
    virtual std::int32_t WaitForScanComplete(std::int32_t maxTimeMilliSeconds) = 0;
    virtual std::int32_t ConfigureTrigger(double ScanDelay, std::int32_t TriggerInput,
                                          std::int32_t AdvancedOutput) = 0;
    virtual std::int32_t get_Continuous(bool& val) = 0;
    virtual std::int32_t put_Continuous(bool val) = 0;
    virtual std::int32_t get_Delay(double& val) = 0;
    virtual std::int32_t put_Delay(double val) = 0;
    // Can only be read, like the column and row counts below: none of the three has a setter.
    virtual std::int32_t get_IsScanning(bool& val) = 0;
    virtual std::int32_t get_List(std::string& val) = 0;
    virtual std::int32_t put_List(const std::string& val) = 0;
    virtual std::int32_t get_Mode(std::int32_t& val) = 0;
    virtual std::int32_t put_Mode(std::int32_t val) = 0;
    virtual std::int32_t get_NumberOfColumns(std::int32_t& val) = 0;
    virtual std::int32_t get_NumberOfRows(std::int32_t& val) = 0;
    virtual std::int32_t get_Repeat(std::int32_t& val) = 0;
    virtual std::int32_t put_Repeat(std::int32_t val) = 0;
    virtual std::int32_t get_Input(std::int32_t& val) = 0;
    virtual std::int32_t put_Input(std::int32_t val) = 0;
    virtual std::int32_t get_AdvancedOutput(std::int32_t& val) = 0;
    virtual std::int32_t put_AdvancedOutput(std::int32_t val) = 0;
};
