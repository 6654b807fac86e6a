/*
 * Turns the COM calls of three interfaces into calls on the driver core. Each method makes its key
 * with ZS_KEY and passes it, with the work as a lambda, to a frame helper such as method, getter,
 * setter or action. The work runs inside callCore, which makes a core failure the call's COM
 * error; the getters of sub-interfaces are the exception, as they only query the object for
 * another interface. The parts hold no data: node() and the core accessors supply what a call
 * needs, at the moment of the call.
 */
#include "driver/object/SpecificParts.h"

#include <vector>

#include "driver/frame/Body.h"
#include "driver/frame/CoreCall.h"
#include "driver/frame/CoreValue.h"
#include "switch/parts/LibSwitchFpOpen.h"
#include "switch/parts/LibSwitchInstrumentSpecific.h"
#include "switch/parts/LibSwitchSelfTest.h"

namespace driver {

namespace {

// The values as a new one-dimensional array of 32-bit integers from index 0, never null; an array
// the caller passed in is freed first so that the call leaks nothing.
void replaceArray(SAFEARRAY** slot, const std::vector<std::int32_t>& values) {
    // An empty vector still gives an array, one with zero elements. For the values 3 and 7 the
    // size is 2 and the bounds are 0 to 1.
    SAFEARRAY* fresh = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (!fresh) throw std::bad_alloc();
    // An array whose data cannot be written is the driver's own failure, never a silent zero.
    void* data = nullptr;
    // Access locks the array, and the data pointer holds until the matching unaccess. The new
    // array still belongs to this function, so a failure destroys it before throwing; the caller's
    // slot has not been touched by then.
    if (FAILED(SafeArrayAccessData(fresh, &data))) {
        SafeArrayDestroy(fresh);
        throw Wardek::ZeltoException(static_cast<std::int32_t>(0x80044000u),
                                     "Failed to convert vector to SAFEARRAY");
    }
    // The array was created with exactly values.size() elements of type VT_I4, so the copy fills
    // it completely and cannot run past its end.
    std::copy(values.begin(), values.end(), static_cast<LONG*>(data));
    // The lock has to go before the array is handed over, because SafeArrayDestroy refuses a
    // locked array and the caller could then not free it.
    SafeArrayUnaccessData(fresh);
    // The old array goes last, when nothing that can throw is left, so a failed call leaves the
    // caller with the array it came with. The slot must hold null or a valid array here, since
    // whatever it points to is destroyed.
    if (*slot) SafeArrayDestroy(*slot);
    *slot = fresh;
}

// A relay list in, one array of values out.
// The two arrays are traced in the directions their interface declares: odometers in and out,
// states out.
template <class Read>
HRESULT arrayQuery(framework::CNode& node, const framework::CMethodKey& key, const char* listName, BSTR list,
                   const char* arrayName, SAFEARRAY** out, framework::CTraceParameter::Direction direction,
                   Read read) {
    // The read callable picks the core query, so both array methods share one conversion and one
    // ownership rule. The lambdas capture by reference, which holds as long as the frame runs them
    // before it returns.
    return method(
        node, key, Full, {framework::ArrayOutput(out, arrayName)},
        [&] {
            // The direction shapes the trace entry alone. It does not change how the array is
            // replaced: an array found in the slot is freed for Out just as for InOut.
            return framework::Params(traceIn(listName, list),
                                     framework::CTraceParameter::Array(arrayName, out, direction));
        },
        [&] {
            // The relay list is converted inside this lambda too, so a conversion that throws
            // takes the same way out as a failing core call.
            return callCore(node, [&] {
                // Values gather in a local vector first. If read throws, replaceArray is not
                // reached and the slot keeps its content.
                std::vector<std::int32_t> values;
                read(coreValue(list), values);
                replaceArray(out, values);
            });
        });
}

} // namespace

// ---- IZeltoSwitchInstrumentSpecific --------------------------------------------------------------

HRESULT InstrumentSpecificPart::GetOdometers(BSTR RelayNames, SAFEARRAY** OdometersArray) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, GetOdometers);
    // InOut lets the trace treat the odometer array as an input as well, but its old values have
    // no effect on the query: the core fills a fresh vector and the incoming array is replaced.
    return arrayQuery(
        node(), key, "RelayNames", RelayNames, "OdometersArray", OdometersArray,
        framework::CTraceParameter::InOut,
        [&](const std::string& list, std::vector<std::int32_t>& v) { coreSpecific().GetOdometers(list, v); });
}

HRESULT InstrumentSpecificPart::GetRelayStates(BSTR RelayList, SAFEARRAY** States) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, GetRelayStates);
    return arrayQuery(node(), key, "RelayList", RelayList, "States", States, framework::CTraceParameter::Out,
                      [&](const std::string& list, std::vector<std::int32_t>& v) {
                          coreSpecific().GetRelayStates(list, v);
                      });
}

// Methods of one text argument.
#define ZS_TEXT_METHOD(Name, Arg, flags)                                                                     \
    HRESULT InstrumentSpecificPart::Name(BSTR Arg) {                                                         \
        ZS_KEY(IZeltoSwitchInstrumentSpecific, Name);                                                        \
        return method(                                                                                       \
            node(), key, flags, {}, [&] { return framework::Params(traceIn(#Arg, Arg)); },                   \
            [&] { return callCore(node(), [&] { coreSpecific().Name(coreValue(Arg)); }); });                 \
    }
// The macro's Name serves three times: as the COM method, as the key and as the core method
// called. A method added here therefore needs a core method of the same name that takes one text,
// and a declaration in the header. The argument's name is also the name shown in the trace, so
// renaming it changes the trace output.
ZS_TEXT_METHOD(CloseRelays, RelayList, Full)
ZS_TEXT_METHOD(OpenRelays, RelayList, Full)
ZS_TEXT_METHOD(RemovePathLevelExcludeList, ExcludeListName, Full)
ZS_TEXT_METHOD(RemoveRelayLevelExcludeList, ExcludeListName, Full)
#undef ZS_TEXT_METHOD

// Methods of two text arguments.
#define ZS_TEXT_PAIR(Name, First, Second, flags)                                                             \
    HRESULT InstrumentSpecificPart::Name(BSTR First, BSTR Second) {                                          \
        ZS_KEY(IZeltoSwitchInstrumentSpecific, Name);                                                        \
        return method(                                                                                       \
            node(), key, flags, {},                                                                          \
            [&] { return framework::Params(traceIn(#First, First), traceIn(#Second, Second)); },             \
            [&] {                                                                                            \
                return callCore(node(), [&] { coreSpecific().Name(coreValue(First), coreValue(Second)); });  \
            });                                                                                              \
    }
ZS_TEXT_PAIR(ExternalConnection, ChannelList1, ChannelList2, Full)
ZS_TEXT_PAIR(AddPathLevelExcludeList, ExclusiveChannels, ExcludeListName, Full)
ZS_TEXT_PAIR(AddRelayLevelExcludeList, ExclusiveRelays, ExcludeListName, Full)
ZS_TEXT_PAIR(OpenLogFile, FileName, AccessMode, NoInit)
#undef ZS_TEXT_PAIR

HRESULT InstrumentSpecificPart::LoadState(LONG ID) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, LoadState);
    // The ID reaches the core as the caller gave it. No range is applied in this body, so a
    // refusal by the core comes back through callCore.
    return withInput(node(), key, "ID", ID,
                     [&] { return callCore(node(), [&] { coreSpecific().LoadState(ID); }); });
}

HRESULT InstrumentSpecificPart::CloseLogFile() {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, CloseLogFile);
    // Carries the same NoInit flag as OpenLogFile. Keep the two alike, or a log could be opened in
    // a state in which the frame treats closing it differently.
    return action(node(), key, NoInit,
                  [&] { return callCore(node(), [&] { coreSpecific().CloseLogFile(); }); });
}

HRESULT InstrumentSpecificPart::GetRelayState(BSTR RelayName, ZeltoSwitchRelayStateEnum* val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, GetRelayState);
    return method(
        node(), key, Full, {framework::Output(val, "val")},
        [&] { return framework::Params(traceIn("RelayName", RelayName), traceOut("val", val)); },
        [&] {
            // The core's number is cast to the enum as it is, so this relies on the core and the
            // interface numbering the relay states alike. The output is assigned after the core
            // call returns; if that call throws, this body writes nothing.
            return callCore(node(), [&] {
                *val = static_cast<ZeltoSwitchRelayStateEnum>(
                    coreSpecific().GetRelayState(coreValue(RelayName)));
            });
        });
}

// Text properties of the core part, with the body's flags.
#define ZS_TEXT_GET(Name, flags)                                                                             \
    HRESULT InstrumentSpecificPart::get_##Name(BSTR* val) {                                                  \
        ZS_KEY(IZeltoSwitchInstrumentSpecific, get_##Name);                                                  \
        return getter(node(), key, flags, val, [&] {                                                         \
            return callCore(node(), readInto(val, [&](std::string& t) { coreSpecific().get_##Name(t); }));   \
        });                                                                                                  \
    }
// readInto gives the core a string to fill and passes the text on to the caller's BSTR. The flags
// are the only difference between these getters, so a change of caching or simulation behaviour
// for one property is made in its line here. ListOfRelays and InstrumentHardwareRevision do not
// carry Cached.
ZS_TEXT_GET(ListOfChannels, Cached)
ZS_TEXT_GET(ListOfParallelIOs, Cached)
ZS_TEXT_GET(ListOfAttenuators, Cached)
ZS_TEXT_GET(SerialNumber, Cached | Simulated)
ZS_TEXT_GET(ListOfRelays, SimulatedEmpty)
ZS_TEXT_GET(InstrumentHardwareRevision, SimulatedEmpty)
#undef ZS_TEXT_GET

HRESULT InstrumentSpecificPart::get_VerifyRelayState(VARIANT_BOOL* val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, get_VerifyRelayState);
    // The last argument is the value for simulation: verification reads as off there, whereas the
    // front-panel-open Enabled property below reads as on.
    return getter(
        node(), key, Simulated, val,
        [&] {
            return callCore(node(), [&] {
                // The core writes a C++ bool, but VARIANT_BOOL is a 16-bit integer whose true is
                // -1. The local keeps the core from writing through a pointer of the wrong type,
                // and store does the conversion.
                bool on = false;
                coreSpecific().get_VerifyRelayState(on);
                store(on, val);
            });
        },
        VARIANT_BOOL{VARIANT_FALSE});
}

HRESULT InstrumentSpecificPart::put_VerifyRelayState(VARIANT_BOOL val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecific, put_VerifyRelayState);
    // Any nonzero value counts as true: -1 (VARIANT_TRUE) and 1 both reach the core as true, and 0
    // as false.
    return setter(node(), key, Simulated, val,
                  [&] { return callCore(node(), [&] { coreSpecific().put_VerifyRelayState(val != 0); }); });
}

// The sub-interfaces are this same object's.
#define ZS_CHILD_GET(Name, Child)                                                                            \
    HRESULT InstrumentSpecificPart::get_##Name(Child** val) {                                                \
        ZS_KEY(IZeltoSwitchInstrumentSpecific, get_##Name);                                                  \
        return getter(node(), key, NoInit, val,                                                              \
                      [&] { return node().QueryInterface(Child::iid, reinterpret_cast<void**>(val)); });     \
    }
// QueryInterface adds a reference for the caller, who has to release it. As parent and child are
// one object, a child pointer that is still held keeps the whole driver object alive. No core call
// is involved.
ZS_CHILD_GET(ParallelIOs, IZeltoSwitchParallelIOs)
ZS_CHILD_GET(Attenuators, IZeltoSwitchAttenuators)
ZS_CHILD_GET(SelfTest, IZeltoSwitchInstrumentSpecificSelfTest)
ZS_CHILD_GET(FPOpen, IZeltoSwitchInstrumentSpecificFPOpen)
#undef ZS_CHILD_GET

// ---- IZeltoSwitchInstrumentSpecificSelfTest --------------------------------------------------------

HRESULT SelfTestPart::Initiate() {
    ZS_KEY(IZeltoSwitchInstrumentSpecificSelfTest, Initiate);
    return action(node(), key, Full, [&] { return callCore(node(), [&] { coreSelfTest().Initiate(); }); });
}

HRESULT SelfTestPart::GetStatus(LONG* Status, BSTR* Message) {
    ZS_KEY(IZeltoSwitchInstrumentSpecificSelfTest, GetStatus);
    // Both outputs are named to the frame as Checked before any work runs, because the body below
    // writes through both pointers without testing them again.
    return method(
        node(), key, Full, {Checked(Status, "Status"), Checked(Message, "Message")},
        [&] { return framework::Params(traceOut("Status", Status), traceOut("Message", Message)); },
        [&] {
            // Status and message are produced together or not at all: both go to locals, and the
            // BSTR is allocated before either output is assigned. Running out of memory thus
            // cannot leave a new status beside an old message.
            return callCore(node(), [&] {
                std::int32_t status = 0;
                std::string message;
                coreSelfTest().GetStatus(&status, &message);
                BSTR fresh = bstrFromUtf8(message);
                if (!fresh) throw std::bad_alloc();
                *Status = status;
                // SysFreeString accepts null, so a caller may pass in an empty BSTR variable. Any
                // other content must be a real BSTR, because it is freed here.
                SysFreeString(*Message);
                *Message = fresh;
            });
        });
}

HRESULT SelfTestPart::get_Report(BSTR* val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecificSelfTest, get_Report);
    // This core getter takes a pointer to the string, where those of the instrument-specific part
    // take a reference, hence the address in the lambda.
    return getter(node(), key, SimulatedEmpty, val, [&] {
        return callCore(node(), readInto(val, [&](std::string& t) { coreSelfTest().get_Report(&t); }));
    });
}

// ---- IZeltoSwitchInstrumentSpecificFPOpen ---------------------------------------------------------

HRESULT FpOpenPart::ResetLatchedStatus() {
    ZS_KEY(IZeltoSwitchInstrumentSpecificFPOpen, ResetLatchedStatus);
    return action(node(), key, Full,
                  [&] { return callCore(node(), [&] { coreFpOpen().ResetLatchedStatus(); }); });
}

HRESULT FpOpenPart::get_Enabled(VARIANT_BOOL* val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecificFPOpen, get_Enabled);
    // In simulation the property reads as VARIANT_TRUE, the last argument.
    return getter(
        node(), key, Simulated, val,
        [&] {
            return callCore(node(), [&] {
                bool on = false;
                coreFpOpen().get_Enabled(&on);
                store(on, val);
            });
        },
        VARIANT_BOOL{VARIANT_TRUE});
}

HRESULT FpOpenPart::put_Enabled(VARIANT_BOOL val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecificFPOpen, put_Enabled);
    // As with VerifyRelayState, the test against 0 turns any nonzero VARIANT_BOOL into true.
    return setter(node(), key, Simulated, val,
                  [&] { return callCore(node(), [&] { coreFpOpen().put_Enabled(val != 0); }); });
}

HRESULT FpOpenPart::put_Detection(ZeltoSwitchDetectionEnum val) {
    ZS_KEY(IZeltoSwitchInstrumentSpecificFPOpen, put_Detection);
    // The getter of this property comes from ZS_FP_NUMBER below, which makes getters alone. Both
    // halves carry Simulated; a change to the flag of one belongs in the other too.
    return setter(node(), key, Simulated, val,
                  [&] { return callCore(node(), [&] { coreFpOpen().put_Detection(val); }); });
}

// The numbers of the front-panel input, with their simulation defaults.
#define ZS_FP_NUMBER(Name, Type, fallback)                                                                   \
    HRESULT FpOpenPart::get_##Name(Type* val) {                                                              \
        ZS_KEY(IZeltoSwitchInstrumentSpecificFPOpen, get_##Name);                                            \
        return getter(                                                                                       \
            node(), key, Simulated, val,                                                                     \
            [&] {                                                                                            \
                return callCore(node(), [&] {                                                                \
                    std::int32_t number = 0;                                                                 \
                    coreFpOpen().get_##Name(&number);                                                        \
                    *val = static_cast<Type>(number);                                                        \
                });                                                                                          \
            },                                                                                               \
            Type{fallback});                                                                                 \
    }
// The core fills a 32-bit integer, which is then cast to the property's own type. The third
// argument is the simulation default, written as Type{fallback}: braces reject a narrowing
// conversion, so a default that does not fit its type fails to compile.
ZS_FP_NUMBER(Detection, ZeltoSwitchDetectionEnum, ZeltoSwitchDetectionRise)
ZS_FP_NUMBER(CurrentStatus, LONG, 0)
ZS_FP_NUMBER(LatchedStatus, LONG, 0)
#undef ZS_FP_NUMBER

} // namespace driver
