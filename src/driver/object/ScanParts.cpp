#include "driver/object/ScanParts.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/EnumMapping.h"
#include "switch/parts/LibSwitchScan.h"

#include <type_traits>

namespace driver {

namespace {

// The class form of an enum argument, or message 11 naming it.
HRESULT mapIn(framework::CNode& node, const EnumMapping& map, LONG classValue, LONG& product,
              const char* parameter, const char* method) {
    if (map.toProduct(classValue, product)) return S_OK;
    return node.ReportError(11, map.classText(classValue), parameter, method);
}

// ConfigureTrigger's frame, whichever interface it is on.
template <class Hook>
HRESULT triggerBody(framework::CNode& node, const framework::CMethodKey& key, double ScanDelay,
                    LONG TriggerInput, LONG AdvancedOutput, Hook&& hook) {
    return method(
        node, key, Full, {},
        [&] {
            return framework::Params(traceIn("ScanDelay", ScanDelay), traceIn("TriggerInput", TriggerInput),
                                     traceIn("AdvancedOutput", AdvancedOutput));
        },
        hook);
}

} // namespace

// ---- product bodies ---------------------------------------------------------------------------------

#define ZS_PRODUCT_ACTION(Name)                                                                              \
    HRESULT ProductScanPart::Name() {                                                                        \
        ZS_KEY(IZeltoSwitchScan, Name);                                                                      \
        return action(node(), key, Full, [&] { return callCore(node(), [&] { coreScan().Name(); }); });      \
    }
ZS_PRODUCT_ACTION(SendSoftwareTrigger)
ZS_PRODUCT_ACTION(Abort)
ZS_PRODUCT_ACTION(Initiate)
#undef ZS_PRODUCT_ACTION

// A property: the getter reads the core into a local, the setter hands the core the converted value.
#define ZS_PRODUCT_GET(Name, Type, flags)                                                                    \
    HRESULT ProductScanPart::get_##Name(Type* val) {                                                         \
        ZS_KEY(IZeltoSwitchScan, get_##Name);                                                                \
        return getter(node(), key, flags, val, [&] {                                                         \
            return callCore(node(), [&] {                                                                    \
                CoreType<Type>::type value{};                                                                \
                coreScan().get_##Name(value);                                                                \
                store(value, val);                                                                           \
            });                                                                                              \
        });                                                                                                  \
    }
#define ZS_PRODUCT_PUT(Name, Type)                                                                           \
    HRESULT ProductScanPart::put_##Name(Type val) {                                                          \
        ZS_KEY(IZeltoSwitchScan, put_##Name);                                                                \
        return setter(node(), key, Full, val,                                                                \
                      [&] { return callCore(node(), [&] { coreScan().put_##Name(coreValue(val)); }); });     \
    }
ZS_PRODUCT_GET(IsScanning, VARIANT_BOOL, Full)
ZS_PRODUCT_GET(Continuous, VARIANT_BOOL, Full)
ZS_PRODUCT_PUT(Continuous, VARIANT_BOOL)
ZS_PRODUCT_GET(NumberOfColumns, LONG, Cached)
ZS_PRODUCT_GET(NumberOfRows, LONG, Cached)
ZS_PRODUCT_GET(AdvancedOutput, ZeltoSwitchAdvancedOutputEnum, Full)
ZS_PRODUCT_PUT(AdvancedOutput, ZeltoSwitchAdvancedOutputEnum)
ZS_PRODUCT_GET(Delay, double, Full)
ZS_PRODUCT_PUT(Delay, double)
ZS_PRODUCT_GET(Input, ZeltoSwitchTriggerInputEnum, Full)
ZS_PRODUCT_PUT(Input, ZeltoSwitchTriggerInputEnum)
ZS_PRODUCT_GET(List, BSTR, Full)
ZS_PRODUCT_PUT(List, BSTR)
ZS_PRODUCT_GET(Mode, ZeltoSwitchScanModeEnum, Full)
ZS_PRODUCT_PUT(Mode, ZeltoSwitchScanModeEnum)
#undef ZS_PRODUCT_GET
#undef ZS_PRODUCT_PUT

HRESULT ProductScanPart::WaitForScanComplete(LONG MaxTimeMilliseconds) {
    ZS_KEY(IZeltoSwitchScan, WaitForScanComplete);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return callCore(node(), [&] { coreScan().WaitForScanComplete(MaxTimeMilliseconds); }); });
}

HRESULT ProductScanPart::ConfigureTrigger(double ScanDelay, ZeltoSwitchTriggerInputEnum TriggerInput,
                                          ZeltoSwitchAdvancedOutputEnum AdvancedOutput) {
    ZS_KEY(IZeltoSwitchScan, ConfigureTrigger);
    return triggerBody(node(), key, ScanDelay, TriggerInput, AdvancedOutput, [&] {
        return callCore(node(),
                        [&] { coreScan().ConfigureTrigger(ScanDelay, TriggerInput, AdvancedOutput); });
    });
}

HRESULT ProductScanPart::ConfigureList(BSTR List, ZeltoSwitchScanModeEnum Mode) {
    ZS_KEY(IZeltoSwitchScan, ConfigureList);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("List", List), traceIn("Mode", Mode)); },
        [&] { return callCore(node(), [&] { coreScan().ConfigureList(coreValue(List), Mode); }); });
}

// ---- class bodies -------------------------------------------------------------------------------------

#define ZS_CLASS_ACTION(Name)                                                                                \
    HRESULT ClassScanPart::Name() {                                                                          \
        ZS_KEY(IIviSwtchScan, Name);                                                                         \
        return action(node(), key, Full, [&] { return productScan().Name(); });                              \
    }
ZS_CLASS_ACTION(SendSoftwareTrigger)
ZS_CLASS_ACTION(Abort)
ZS_CLASS_ACTION(Initiate)
#undef ZS_CLASS_ACTION

// Properties that pass through unchanged.
#define ZS_CLASS_GET(Name, Type)                                                                             \
    HRESULT ClassScanPart::get_##Name(Type* val) {                                                           \
        ZS_KEY(IIviSwtchScan, get_##Name);                                                                   \
        return getter(node(), key, Full, val, [&] { return productScan().get_##Name(val); });                \
    }
#define ZS_CLASS_PUT(Name, Type)                                                                             \
    HRESULT ClassScanPart::put_##Name(Type val) {                                                            \
        ZS_KEY(IIviSwtchScan, put_##Name);                                                                   \
        return setter(node(), key, Full, val, [&] { return productScan().put_##Name(val); });                \
    }
ZS_CLASS_GET(IsScanning, VARIANT_BOOL)
ZS_CLASS_GET(Continuous, VARIANT_BOOL)
ZS_CLASS_PUT(Continuous, VARIANT_BOOL)
ZS_CLASS_GET(NumberOfColumns, LONG)
ZS_CLASS_GET(NumberOfRows, LONG)
ZS_CLASS_GET(Delay, double)
ZS_CLASS_PUT(Delay, double)
ZS_CLASS_GET(List, BSTR)
ZS_CLASS_PUT(List, BSTR)
#undef ZS_CLASS_GET
#undef ZS_CLASS_PUT

// Enum properties: class values in, product values out, each through its table.
#define ZS_CLASS_ENUM(Name, ClassT, ProductT, mapping, parameter)                                            \
    HRESULT ClassScanPart::get_##Name(ClassT* val) {                                                         \
        ZS_KEY(IIviSwtchScan, get_##Name);                                                                   \
        return getter(node(), key, Full, val, [&] {                                                          \
            ProductT product{};                                                                              \
            HRESULT hr = productScan().get_##Name(&product);                                                 \
            if (FAILED(hr)) return hr;                                                                       \
            const EnumMapping& map = mapping();                                                              \
            LONG value = 0;                                                                                  \
            if (!map.toClass(product, value))                                                                \
                return node().ReportError(49, map.setting, map.productText(product));                        \
            *val = static_cast<ClassT>(value);                                                               \
            return hr;                                                                                       \
        });                                                                                                  \
    }                                                                                                        \
    HRESULT ClassScanPart::put_##Name(ClassT val) {                                                          \
        ZS_KEY(IIviSwtchScan, put_##Name);                                                                   \
        return setter(node(), key, Full, val, [&] {                                                          \
            LONG product = 0;                                                                                \
            HRESULT hr = mapIn(node(), mapping(), val, product, parameter, "IIviSwtchScan_put_" #Name);      \
            return FAILED(hr) ? hr : productScan().put_##Name(static_cast<ProductT>(product));               \
        });                                                                                                  \
    }
ZS_CLASS_ENUM(AdvancedOutput, IviSwtchScanAdvancedOutputEnum, ZeltoSwitchAdvancedOutputEnum,
              advancedOutputMapping, "val")
ZS_CLASS_ENUM(Input, IviSwtchTriggerInputEnum, ZeltoSwitchTriggerInputEnum, triggerInputMapping, "val")
ZS_CLASS_ENUM(Mode, IviSwtchScanModeEnum, ZeltoSwitchScanModeEnum, scanModeMapping, "Mode")
#undef ZS_CLASS_ENUM

HRESULT ClassScanPart::WaitForScanComplete(LONG MaxTimeMilliseconds) {
    ZS_KEY(IIviSwtchScan, WaitForScanComplete);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return productScan().WaitForScanComplete(MaxTimeMilliseconds); });
}

HRESULT ClassScanPart::ConfigureTrigger(double ScanDelay, IviSwtchTriggerInputEnum TriggerInput,
                                        IviSwtchScanAdvancedOutputEnum AdvancedOutput) {
    ZS_KEY(IIviSwtchScan, ConfigureTrigger);
    return triggerBody(node(), key, ScanDelay, TriggerInput, AdvancedOutput, [&] {
        LONG input = 0, output = 0;
        HRESULT hr = mapIn(node(), triggerInputMapping(), TriggerInput, input, "TriggerInput",
                           "IviSwtchScan_ConfigureTrigger");
        if (SUCCEEDED(hr))
            hr = mapIn(node(), advancedOutputMapping(), AdvancedOutput, output, "AdvancedOutput",
                       "IviSwtchScan_ConfigureTrigger");
        return FAILED(hr)
                   ? hr
                   : productScan().ConfigureTrigger(ScanDelay,
                                                    static_cast<ZeltoSwitchTriggerInputEnum>(input),
                                                    static_cast<ZeltoSwitchAdvancedOutputEnum>(output));
    });
}

HRESULT ClassScanPart::ConfigureList(BSTR List, IviSwtchScanModeEnum Mode) {
    ZS_KEY(IIviSwtchScan, ConfigureList);
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("List", List), traceIn("Mode", Mode)); },
        [&] {
            LONG mode = 0;
            HRESULT hr = mapIn(node(), scanModeMapping(), Mode, mode, "Mode", "IIviSwtchScan_ConfigureList");
            return FAILED(hr) ? hr
                              : productScan().ConfigureList(List, static_cast<ZeltoSwitchScanModeEnum>(mode));
        });
}

} // namespace driver
