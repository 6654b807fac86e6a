#pragma once
// The two scan interfaces of the driver object. The product one calls the core's scan object with
// product values; the class one runs its own frame, maps the class values of its enum arguments to
// product values (refusing those without one), and maps product values read back to class values.
#include "ZeltoSwitchInterfaces.h"
#include "framework/tree/CNode.h"

class LibSwitchScan;
class StopLine;

namespace driver {

// The members both scan interfaces share, declared once for each part with its own enum types.
#define ZS_SCAN_MEMBERS(ModeT, InputT, OutputT)                                                              \
    HRESULT WaitForScanComplete(LONG MaxTimeMilliseconds) override;                                          \
    HRESULT SendSoftwareTrigger() override;                                                                  \
    HRESULT Abort() override;                                                                                \
    HRESULT Initiate() override;                                                                             \
    HRESULT ConfigureTrigger(double ScanDelay, InputT TriggerInput, OutputT AdvancedOutput) override;        \
    HRESULT ConfigureList(BSTR List, ModeT Mode) override;                                                   \
    HRESULT get_IsScanning(VARIANT_BOOL* val) override;                                                      \
    HRESULT get_Continuous(VARIANT_BOOL* val) override;                                                      \
    HRESULT put_Continuous(VARIANT_BOOL val) override;                                                       \
    HRESULT get_NumberOfColumns(LONG* val) override;                                                         \
    HRESULT get_NumberOfRows(LONG* val) override;                                                            \
    HRESULT get_AdvancedOutput(OutputT* val) override;                                                       \
    HRESULT put_AdvancedOutput(OutputT val) override;                                                        \
    HRESULT get_Delay(double* val) override;                                                                 \
    HRESULT put_Delay(double val) override;                                                                  \
    HRESULT get_Input(InputT* val) override;                                                                 \
    HRESULT put_Input(InputT val) override;                                                                  \
    HRESULT get_List(BSTR* val) override;                                                                    \
    HRESULT put_List(BSTR val) override;                                                                     \
    HRESULT get_Mode(ModeT* val) override;                                                                   \
    HRESULT put_Mode(ModeT val) override;

class ProductScanPart : public IZeltoSwitchScan {
public:
    ZS_SCAN_MEMBERS(ZeltoSwitchScanModeEnum, ZeltoSwitchTriggerInputEnum, ZeltoSwitchAdvancedOutputEnum)

protected:
    ~ProductScanPart() = default;
    virtual framework::CNode& node() = 0;
    virtual LibSwitchScan& coreScan() = 0;
    // The line an abort pulls before it queues for the driver (driver/frame/Body.h, stopping).
    virtual StopLine* stopLine() = 0;
};

class ClassScanPart : public IIviSwtchScan {
public:
    ZS_SCAN_MEMBERS(IviSwtchScanModeEnum, IviSwtchTriggerInputEnum, IviSwtchScanAdvancedOutputEnum)

protected:
    ~ClassScanPart() = default;
    virtual framework::CNode& node() = 0;
    virtual IZeltoSwitchScan& productScan() = 0;
    virtual StopLine* stopLine() = 0;
};

#undef ZS_SCAN_MEMBERS

} // namespace driver
