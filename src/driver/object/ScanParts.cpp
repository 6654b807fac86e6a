/*
 * Implements the scan members of both the product and the class interface. A product body runs in
 * its own frame and calls the core's scan object through callCore; a class body runs in a frame
 * under its own key and then calls the product member, so a class call passes through two frames.
 * Class enum values are translated before the product member is called, and translated back after
 * an enum getter. A product value without a class counterpart is reported as message 49 and the
 * client's variable is not assigned. The trigger enums are checked before the core is called, so a
 * refusal changes nothing there.
 */
#include "driver/object/ScanParts.h"

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "driver/object/EnumMapping.h"
#include "switch/parts/LibSwitchScan.h"

#include <string>
#include <type_traits>

namespace driver {

namespace {

// Which enumeration an argument comes in: the class's, mapped to its product value, or the product's
// own, passed on as it stands.
enum class Face { Class, Product };

// The product value of an enum argument, or message 11 naming the argument. Both interfaces refuse
// here, so that a value no card can take (a trigger line the product does not have) never reaches
// the core, whichever interface it comes through. A class value is named by its class text; a
// refused product value has no text of its own, so its number is named.
HRESULT mapIn(framework::CNode& node, const EnumMapping& map, Face face, LONG value, LONG& product,
              const char* parameter, const char* method) {
    // The caller may use product only after S_OK. Callers go on to the core or the product member
    // unless the result is FAILED, so the value ReportError returns has to be a failure code for a
    // refusal to stop the call.
    if (face == Face::Class) {
        if (map.toProduct(value, product)) return S_OK;
        return node.ReportError(11, map.classText(value), parameter, method);
    }
    // The comma expression assigns first and then returns S_OK. A product value is not changed by
    // this path: if the map accepts 2, product becomes 2; if it refuses 2, the message names the
    // text "2".
    if (map.isProduct(value)) return product = value, S_OK;
    return node.ReportError(11, std::to_string(value), parameter, method);
}

// ConfigureTrigger's two enum arguments, input first, in the given face's values.
HRESULT mapTriggers(framework::CNode& node, Face face, LONG TriggerInput, LONG AdvancedOutput, LONG& input,
                    LONG& output, const char* method) {
    // The arguments are handled in order and the first refusal ends the work. If both are wrong,
    // the client gets one error, naming TriggerInput, and output is not written.
    HRESULT hr = mapIn(node, triggerInputMapping(), face, TriggerInput, input, "TriggerInput", method);
    // Checked only after the input has passed, so that a second report cannot follow the first for
    // the same call.
    if (SUCCEEDED(hr))
        hr = mapIn(node, advancedOutputMapping(), face, AdvancedOutput, output, "AdvancedOutput", method);
    return hr;
}

// ConfigureTrigger's frame, whichever interface it is on.
template <class Hook>
HRESULT triggerBody(framework::CNode& node, const framework::CMethodKey& key, double ScanDelay,
                    LONG TriggerInput, LONG AdvancedOutput, Hook&& hook) {
    // The enums of both interfaces convert implicitly to LONG, which lets one template serve both.
    // The parameters are traced as the client passed them, before any mapping, because hook does
    // the mapping later. They are built in a lambda, so the work is done only if method asks for
    // them.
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
// The core call returns nothing to the lambda, so the HRESULT the client sees is the one callCore
// produces, passed out through action.
ZS_PRODUCT_ACTION(SendSoftwareTrigger)
ZS_PRODUCT_ACTION(Initiate)
#undef ZS_PRODUCT_ACTION

// The emergency stop of a scan: it does not wait behind a wait for the scan's end.
HRESULT ProductScanPart::Abort() {
    ZS_KEY(IZeltoSwitchScan, Abort);
    // stopping has to be the outermost layer. The action frame is entered only from inside its
    // lambda, so stopping can act before the frame is reached. With the two swapped, Abort would
    // have to enter the frame first and could be held up there by the very wait it is meant to
    // end.
    return stopping(node(), stopLine(), [&] {
        return action(node(), key, Full, [&] { return callCore(node(), [&] { coreScan().Abort(); }); });
    });
}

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
// The plain setter. coreValue is the counterpart of the getter's CoreType local and store: one
// converts the client's value on the way in, the others on the way out. The conversion is
// evaluated inside the callCore lambda, so an exception it throws arises under callCore, like one
// from the core.
#define ZS_PRODUCT_PUT(Name, Type)                                                                           \
    HRESULT ProductScanPart::put_##Name(Type val) {                                                          \
        ZS_KEY(IZeltoSwitchScan, put_##Name);                                                                \
        return setter(node(), key, Full, val,                                                                \
                      [&] { return callCore(node(), [&] { coreScan().put_##Name(coreValue(val)); }); });     \
    }
// The row and column counts pass Cached to the frame; the other getters pass Full, among them
// IsScanning, whose answer changes while a scan runs. A setter made with ZS_PRODUCT_PUT_ENUM runs
// mapIn inside its frame. With Face::Product that is purely a check, so the number that reaches
// the core equals the one passed in.
ZS_PRODUCT_GET(IsScanning, VARIANT_BOOL, Full)
ZS_PRODUCT_GET(Continuous, VARIANT_BOOL, Full)
ZS_PRODUCT_PUT(Continuous, VARIANT_BOOL)
ZS_PRODUCT_GET(NumberOfColumns, LONG, Cached)
ZS_PRODUCT_GET(NumberOfRows, LONG, Cached)
// An enum property whose values the product's enumeration bounds.
#define ZS_PRODUCT_PUT_ENUM(Name, Type, mapping)                                                             \
    HRESULT ProductScanPart::put_##Name(Type val) {                                                          \
        ZS_KEY(IZeltoSwitchScan, put_##Name);                                                                \
        return setter(node(), key, Full, val, [&] {                                                          \
            LONG product = 0;                                                                                \
            HRESULT hr =                                                                                     \
                mapIn(node(), mapping(), Face::Product, val, product, "val", "IZeltoSwitchScan_put_" #Name); \
            return FAILED(hr) ? hr : callCore(node(), [&] { coreScan().put_##Name(product); });              \
        });                                                                                                  \
    }
ZS_PRODUCT_GET(AdvancedOutput, ZeltoSwitchAdvancedOutputEnum, Full)
ZS_PRODUCT_PUT_ENUM(AdvancedOutput, ZeltoSwitchAdvancedOutputEnum, advancedOutputMapping)
ZS_PRODUCT_GET(Delay, double, Full)
ZS_PRODUCT_PUT(Delay, double)
ZS_PRODUCT_GET(Input, ZeltoSwitchTriggerInputEnum, Full)
ZS_PRODUCT_PUT_ENUM(Input, ZeltoSwitchTriggerInputEnum, triggerInputMapping)
ZS_PRODUCT_GET(List, BSTR, Full)
ZS_PRODUCT_PUT(List, BSTR)
ZS_PRODUCT_GET(Mode, ZeltoSwitchScanModeEnum, Full)
ZS_PRODUCT_PUT(Mode, ZeltoSwitchScanModeEnum)
#undef ZS_PRODUCT_GET
#undef ZS_PRODUCT_PUT
#undef ZS_PRODUCT_PUT_ENUM

HRESULT ProductScanPart::WaitForScanComplete(LONG MaxTimeMilliseconds) {
    ZS_KEY(IZeltoSwitchScan, WaitForScanComplete);
    // The call stays inside this frame until the core returns, which is the wait that Abort must
    // be able to get past. The limit goes to the core as given, and nothing is read back from the
    // core call, so the outcome reaches the client only through callCore's HRESULT.
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return callCore(node(), [&] { coreScan().WaitForScanComplete(MaxTimeMilliseconds); }); });
}

HRESULT ProductScanPart::ConfigureTrigger(double ScanDelay, ZeltoSwitchTriggerInputEnum TriggerInput,
                                          ZeltoSwitchAdvancedOutputEnum AdvancedOutput) {
    ZS_KEY(IZeltoSwitchScan, ConfigureTrigger);
    // A call from the class interface arrives here with values that are already mapped, and they
    // are checked once more. What toProduct yields must therefore satisfy isProduct in the same
    // mapping; otherwise a valid class value would be refused here, under the product method's
    // name.
    return triggerBody(node(), key, ScanDelay, TriggerInput, AdvancedOutput, [&] {
        // The zeros are only starting values; both variables are read after mapTriggers has
        // succeeded and not otherwise.
        LONG input = 0, output = 0;
        HRESULT hr = mapTriggers(node(), Face::Product, TriggerInput, AdvancedOutput, input, output,
                                 "IZeltoSwitchScan_ConfigureTrigger");
        // The delay and both enums go to the core in one call, made only once both enums have
        // passed. A refused AdvancedOutput thus leaves the delay and the input unsent as well.
        return FAILED(hr) ? hr
                          : callCore(node(), [&] { coreScan().ConfigureTrigger(ScanDelay, input, output); });
    });
}

HRESULT ProductScanPart::ConfigureList(BSTR List, ZeltoSwitchScanModeEnum Mode) {
    ZS_KEY(IZeltoSwitchScan, ConfigureList);
    // List is converted inside callCore and goes to the core together with the mode, in a single
    // call. The trace records the client's own BSTR and enum value.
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
// No callCore is needed in the class bodies: the product member called here brings its own frame
// and makes the core call, and its HRESULT is returned through this frame.
ZS_CLASS_ACTION(SendSoftwareTrigger)
ZS_CLASS_ACTION(Initiate)
#undef ZS_CLASS_ACTION

HRESULT ClassScanPart::Abort() {
    ZS_KEY(IIviSwtchScan, Abort);
    // The stopping inside the product's Abort is not enough for this path, because it would be
    // reached only after the class frame had been entered. The class member therefore has to go
    // through stopping itself, before its own action frame.
    return stopping(node(), stopLine(),
                    [&] { return action(node(), key, Full, [&] { return productScan().Abort(); }); });
}

// Properties that pass through unchanged.
#define ZS_CLASS_GET(Name, Type)                                                                             \
    HRESULT ClassScanPart::get_##Name(Type* val) {                                                           \
        ZS_KEY(IIviSwtchScan, get_##Name);                                                                   \
        return getter(node(), key, Full, val, [&] { return productScan().get_##Name(val); });                \
    }
// The value is handed over in its COM type; conversion to the core's type is left to the product
// setter, so that it happens once.
#define ZS_CLASS_PUT(Name, Type)                                                                             \
    HRESULT ClassScanPart::put_##Name(Type val) {                                                            \
        ZS_KEY(IIviSwtchScan, put_##Name);                                                                   \
        return setter(node(), key, Full, val, [&] { return productScan().put_##Name(val); });                \
    }
// The getters hand the client's pointer straight to the product getter, which fills it. For List
// this means the string stored there goes to the client without a second copy to free. The class
// frame passes Full even for the row and column counts, so Cached applies to them in the inner,
// product frame only.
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
            HRESULT hr =                                                                                     \
                mapIn(node(), mapping(), Face::Class, val, product, parameter, "IIviSwtchScan_put_" #Name);  \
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
    // The limit is passed on unchanged. The wait happens inside the product member, so this class
    // frame stays open around it until the wait returns.
    return method(
        node(), key, Full, {},
        [&] { return framework::Params(traceIn("MaxTimeMilliseconds", MaxTimeMilliseconds)); },
        [&] { return productScan().WaitForScanComplete(MaxTimeMilliseconds); });
}

HRESULT ClassScanPart::ConfigureTrigger(double ScanDelay, IviSwtchTriggerInputEnum TriggerInput,
                                        IviSwtchScanAdvancedOutputEnum AdvancedOutput) {
    ZS_KEY(IIviSwtchScan, ConfigureTrigger);
    // The trace of this frame shows the class values as the client gave them, while the product
    // frame entered afterwards traces the mapped ones. When an enum has different numbers on the
    // two interfaces, the two entries differ for the same call.
    return triggerBody(node(), key, ScanDelay, TriggerInput, AdvancedOutput, [&] {
        LONG input = 0, output = 0;
        HRESULT hr = mapTriggers(node(), Face::Class, TriggerInput, AdvancedOutput, input, output,
                                 "IviSwtchScan_ConfigureTrigger");
        // On a refusal the product member is not called, so its frame is not entered either. On
        // success the casts only restore the enum types: mapTriggers has already put product
        // numbers into the two LONG variables.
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
            // Only the mode needs translating. It is done before the product call, so a mode
            // without a product value also keeps the new list from reaching the core.
            HRESULT hr = mapIn(node(), scanModeMapping(), Face::Class, Mode, mode, "Mode",
                               "IIviSwtchScan_ConfigureList");
            // List is passed on as the client's own BSTR. As an input argument it still belongs to
            // the client, so it is not freed here.
            return FAILED(hr) ? hr
                              : productScan().ConfigureList(List, static_cast<ZeltoSwitchScanModeEnum>(mode));
        });
}

} // namespace driver
