/*
 * Implements a driver whose instrument side is plain member data, so tests can set results and see
 * which steps ran. Each interface method passes RunMethod a key, whether initialization is
 * required, its outputs, a lambda that builds the trace parameters and a lambda with the real
 * work. Getters and setters wrap that work once more in a caching or simulation helper, and the
 * innermost lambda raises hookCalls, so a test can tell whether the instrument step was reached.
 * Channels and lifecycle steps report through the driver's log, whose return value becomes their
 * result.
 */
#include "framework/support/TestDriver.h"

#include "framework/errors/CZeltoSwitchErrorReporter.h"
#include "framework/frame/CacheRules.h"
#include "framework/frame/CallFrame.h"

namespace fwtest {

namespace {

const char* const* channelStaticNames() {
    static const char* const names[] = {"fixed0", ""};
    return names;
}
// A failed creation passes through as null. The cast relies on callers handing in only what
// TestChannel::CreateUnattached made; the class name is what tells "TestChannel" from "TestPort"
// in the log, since both are the same C++ type.
CRepCap* named(CRepCap* created, const char* cls) {
    if (created) static_cast<TestChannel*>(created)->SetClass(cls);
    return created;
}

const char* const* noStaticNames() {
    static const char* const names[] = {""};
    return names;
}

} // namespace

HRESULT TestChannel::OnInitialize() {
    auto* driver = static_cast<TestDriver*>(GetDriver());
    return driver->log("OnInitialize " + cls_ + "[" + PhysicalName() + "]");
}

// May run when no driver is attached; there is then no log to write to and closing counts as
// successful.
HRESULT TestChannel::OnClose() {
    auto* driver = static_cast<TestDriver*>(GetDriver());
    return driver ? driver->log("OnClose " + cls_ + "[" + PhysicalName() + "]") : S_OK;
}

HRESULT TestDriver::OnFinalConstruct() {
    // Set before anything can fail in a method: ProductConnect reports its errors through this
    // object.
    SetErrorReporter(std::make_unique<CZeltoSwitchErrorReporter>(kTestDriverClsid, GetCallContextProvider()));
    return log("FinalConstruct");
}

TestDriver::TestDriver() {
    iviCPrefix = "TestDriver";
    identifier = "TestDriver";
    defaultModel = "DefaultModel";
    maxCoercionRecords = 1000;
}

// The entries and both tables are static, so the returned pointer stays valid after the call. A
// null pointer ends each table.
const RepCapTableEntry* const* TestDriver::GetRepCapTable() {
    static const RepCapTableEntry channels{
        "TestChannel", [] { return named(TestChannel::CreateUnattached(), "TestChannel"); },
        channelStaticNames};
    static const RepCapTableEntry ports{
        "TestPort", [] { return named(TestChannel::CreateUnattached(), "TestPort"); }, noStaticNames};
    static const RepCapTableEntry broken{"Broken", [] { return static_cast<CRepCap*>(nullptr); },
                                         noStaticNames};
    static const RepCapTableEntry* const table[] = {&channels, &ports, nullptr};
    // Chosen by failCreate: the channels come first and can be created, then "Broken" returns
    // null, so creation fails with some objects already made.
    static const RepCapTableEntry* const failing[] = {&channels, &broken, nullptr};
    return failCreate ? failing : table;
}

// Appends to out and does not clear it. A class listed in failNamesOf adds no names and returns
// whatever log returns.
HRESULT TestDriver::GetRepCapPhysicalNames(const std::string& className, std::vector<std::string>& out) {
    if (failNamesOf.count(className)) return log("GetRepCapPhysicalNames " + className);
    auto it = names.find(className);
    if (it != names.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    // Gives the failing table entry one name, so that there is an object to create.
    if (className == "Broken") out.push_back("b0");
    return S_OK;
}

namespace {

// These serve as parts of the method keys. The two Connect methods share a method name and differ
// in interface id and interface name.
constexpr IID kIDriver = makeGuid("0A000000-0000-0000-0000-000000000001");
constexpr IID kIScan = makeGuid("0A000000-0000-0000-0000-000000000002");
constexpr IID kISpecific = makeGuid("0A000000-0000-0000-0000-000000000003");
constexpr IID kIClassPath = makeGuid("0A000000-0000-0000-0000-000000000004");
constexpr IID kIProductPath = makeGuid("0A000000-0000-0000-0000-000000000005");

} // namespace

HRESULT TestDriver::get_Initialized(VARIANT_BOOL* val) {
    // Built on the first call and then shared by all driver objects, as are the keys in the
    // methods below.
    static const CMethodKey key(kIDriver, "IIviDriver", "get_Initialized");
    // The one getter that must also answer before initialization, since its job is to tell whether
    // that has happened.
    return RunMethod(
        *this, key, Init::NotRequired, {Output(val, "val")},
        [&] { return Params(CTraceParameter::OutBool("val", val)); },
        [&] {
            *val = IsInitialized() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
}

HRESULT TestDriver::get_NumberOfRows(LONG* val) {
    static const CMethodKey key(kIScan, "IZeltoSwitchScan", "get_NumberOfRows");
    return RunMethod(
        *this, key, Init::Required, {Output(val, "val")},
        [&] { return Params(CTraceParameter::OutLong("val", val)); },
        [&] {
            return CachedGet(*this, key, val, [&] {
                ++hookCalls;
                // On a failing hookResult the output is left untouched, so a test can check that
                // no value was made up.
                if (SUCCEEDED(hookResult)) *val = rows;
                return hookResult;
            });
        });
}

HRESULT TestDriver::get_ListOfChannels(BSTR* val) {
    static const CMethodKey key(kISpecific, "IZeltoSwitchInstrumentSpecific", "get_ListOfChannels");
    return RunMethod(
        *this, key, Init::Required, {Output(val, "val")},
        [&] { return Params(CTraceParameter::OutBstr("val", val)); },
        [&] {
            return CachedGet(*this, key, val, [&] {
                ++hookCalls;
                *val = bstrFromUtf8(listOfChannels);
                return S_OK;
            });
        });
}

HRESULT TestDriver::get_VerifyRelayState(VARIANT_BOOL* val) {
    static const CMethodKey key(kISpecific, "IZeltoSwitchInstrumentSpecific", "get_VerifyRelayState");
    return RunMethod(
        *this, key, Init::Required, {Output(val, "val")},
        [&] { return Params(CTraceParameter::OutBool("val", val)); },
        [&] {
            // VARIANT_FALSE is the value handed to the helper for simulation; the hook returns the
            // verify member instead.
            return SimulatedGet(*this, key, val, VARIANT_BOOL{VARIANT_FALSE}, [&] {
                ++hookCalls;
                *val = verify;
                return S_OK;
            });
        });
}

HRESULT TestDriver::put_VerifyRelayState(VARIANT_BOOL val) {
    static const CMethodKey key(kISpecific, "IZeltoSwitchInstrumentSpecific", "put_VerifyRelayState");
    return RunMethod(
        *this, key, Init::Required, {}, [&] { return Params(CTraceParameter::InBool("val", val)); },
        [&] {
            return SimulatedPut(*this, key, val, [&] {
                ++hookCalls;
                verify = val;
                return S_OK;
            });
        });
}

HRESULT TestDriver::get_SerialNumber(BSTR* val) {
    static const CMethodKey key(kISpecific, "IZeltoSwitchInstrumentSpecific", "get_SerialNumber");
    return RunMethod(
        *this, key, Init::Required, {Output(val, "val")},
        [&] { return Params(CTraceParameter::OutBstr("val", val)); },
        [&] {
            // Combines caching and simulation, with a null BSTR as the simulated value.
            return CachedSimulatedGet(*this, key, val, BSTR{nullptr}, [&] {
                ++hookCalls;
                *val = bstrFromUtf8(serialNumber);
                return S_OK;
            });
        });
}

// Runs ProductConnect inside its own RunMethod, so one call passes through two nested method
// frames with different keys while hookCalls rises by only one.
HRESULT TestDriver::ClassConnect(BSTR channel1, BSTR channel2) {
    static const CMethodKey key(kIClassPath, "IIviSwtchPath", "Connect");
    return RunMethod(
        *this, key, Init::Required, {},
        [&] {
            return Params(CTraceParameter::InBstr("Channel1", channel1),
                          CTraceParameter::InBstr("Channel2", channel2));
        },
        [&] { return ProductConnect(channel1, channel2); });
}

HRESULT TestDriver::ProductConnect(BSTR channel1, BSTR channel2) {
    static const CMethodKey key(kIProductPath, "IZeltoSwitchPath", "Connect");
    return RunMethod(
        *this, key, Init::Required, {},
        [&] {
            return Params(CTraceParameter::InBstr("Channel1", channel1),
                          CTraceParameter::InBstr("Channel2", channel2));
        },
        [&] {
            ++hookCalls;
            // Runs inside the open call and before hookResult is read, so the callback can still
            // change the outcome of this very call.
            if (duringConnect) duringConnect();
            // The caller gets what the reporter returns, not hookResult itself.
            if (FAILED(hookResult)) return GetErrorReporter()->ReportError(136);
            return S_OK;
        });
}

HRESULT TestDriver::GetRelayStates(BSTR relays, SAFEARRAY** states) {
    static const CMethodKey key(kISpecific, "IZeltoSwitchInstrumentSpecific", "GetRelayStates");
    return RunMethod(
        *this, key, Init::Required, {ArrayOutput(states, "RelayStatesArray")},
        [&] {
            return Params(CTraceParameter::InBstr("RelayList", relays),
                          CTraceParameter::Array("RelayStatesArray", states, CTraceParameter::Out));
        },
        [&] {
            ++hookCalls;
            // The vector starts at index 0, so three states fill the indexes 0 to 2.
            // SafeArrayPutElement copies each value, and the finished array passes to the caller,
            // who has to destroy it.
            SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(relayStates.size()));
            for (LONG i = 0; i < static_cast<LONG>(relayStates.size()); ++i)
                SafeArrayPutElement(array, &i, &relayStates[static_cast<std::size_t>(i)]);
            *states = array;
            return S_OK;
        });
}

HRESULT TestDriver::ResetThroughInterface() {
    static const CMethodKey key(kIDriver, "IIviDriverUtility", "Reset");
    return RunMethod(
        *this, key, Init::Required, {}, [&] { return Params(); }, [&] { return log("Reset"); });
}

HRESULT TestDriver::CloseMethod() {
    static const CMethodKey key(kIDriver, "IIviDriver", "Close");
    return RunMethod(
        *this, key, Init::Required, {}, [&] { return Params(); }, [&] { return Close(); });
}

// Covers two kinds of exception: bad_alloc, and an int, which no handler for std::exception would
// catch. The lambda names its return type because it has no return statement and would otherwise
// be deduced as void.
HRESULT TestDriver::Throw(bool outOfMemory) {
    static const CMethodKey key(kIDriver, "IIviDriver", "Throw");
    return RunMethod(
        *this, key, Init::NotRequired, {}, [&] { return Params(); },
        [&]() -> HRESULT {
            if (outOfMemory) throw std::bad_alloc();
            throw 42;
        });
}

// Returns null when construction fails. CreateInstance hands out an object without a reference, so
// AddRef takes the one that the caller must release.
CComObject<TestDriver>* CreateTestDriver() {
    CComObject<TestDriver>* driver = nullptr;
    if (FAILED(CComObject<TestDriver>::CreateInstance(&driver))) return nullptr;
    driver->AddRef();
    // Drops what was recorded during construction, so a test sees only the calls it causes itself.
    driver->calls.clear();
    return driver;
}

} // namespace fwtest
