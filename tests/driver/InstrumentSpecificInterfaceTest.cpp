/*
 * Calls the driver object's instrument-specific, self-test and front-panel-open interfaces on an
 * unopened or a simulated session, and checks result codes, error texts and what becomes of the
 * out arguments. The fixture takes all its interface pointers from one driver object, so a session
 * opened once serves them all. Many tests are a table of named lambdas run by one loop, which
 * takes the error information straight after each call so that a text is matched with the call
 * that set it. Calls that should write nothing are given marker values, which are compared
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "driver/DriverFixture.h"
#include "driver/EnumCalls.h"

namespace {

// Failure codes have the top bit set, so the unsigned literals are cast to the signed HRESULT
// before they can be compared with a result.
constexpr HRESULT kNotConnected = static_cast<HRESULT>(0x8004701Du);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058u);
constexpr HRESULT kWrongMode = static_cast<HRESULT>(0x80044420u);
constexpr HRESULT kMethodNotSupported = static_cast<HRESULT>(0x80047011u);
constexpr HRESULT kPropertyNotSupported = static_cast<HRESULT>(0x80047012u);
constexpr const char* kNotConnectedText =
    "ZeltoSwitch: A connection to the instrument has not been established.";

// Copies an array of LONGs and checks its shape on the way: one dimension, VT_I4, lower bound 0.
// The array stays the caller's to destroy. A null array gives an empty vector just as an array
// without elements does, so a test that must tell them apart checks the pointer first.
std::vector<LONG> elements(SAFEARRAY* array) {
    std::vector<LONG> values;
    if (!array) return values;
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    LONG lower = -1;
    SafeArrayGetLBound(array, 1, &lower);
    EXPECT_EQ(lower, 0);
    // The data block is read directly as LONGs, which is right only for the VT_I4 type expected
    // above. The index counts from the start of the block, not from the lower bound.
    for (ULONG i = 0; i < safeArrayElementCount(array); ++i)
        values.push_back(static_cast<const LONG*>(array->pvData)[i]);
    return values;
}

// The driver object with its three interfaces at hand.
class InstrumentSpecificTest : public drvtest::DriverFixture {
protected:
    // DriverSetup stands last in the option string, so an argument with commas of its own, such as
    // "slots=(1=mux), IndividualRelayMode=True", can follow it whole.
    void openSimulated(const std::string& driverSetup = "slots=(1=mux)") {
        ASSERT_EQ(open(("Simulate=true, DriverSetup=" + driverSetup).c_str()), S_OK)
            << fwtest::TakeErrorInfo().description;
    }

    // These pointers are taken while the fixture is built, before any open, so that a test can
    // call the members of an object that was never initialised.
    CComPtr<IZeltoSwitchInstrumentSpecific> specific = as<IZeltoSwitchInstrumentSpecific>();
    CComPtr<IZeltoSwitchInstrumentSpecificSelfTest> selfTest = as<IZeltoSwitchInstrumentSpecificSelfTest>();
    CComPtr<IZeltoSwitchInstrumentSpecificFPOpen> fpOpen = as<IZeltoSwitchInstrumentSpecificFPOpen>();
    CComPtr<IIviDriverOperation> operation = as<IIviDriverOperation>();
};

// ---- Before Initialize ---------------------------------------------------------------------------

TEST_F(InstrumentSpecificTest, MembersWithTheInitialisedCheckRefuseBeforeInitializeAndTouchNoOutput) {
    IZeltoSwitchInstrumentSpecific* s = specific.p;
    IZeltoSwitchInstrumentSpecificSelfTest* st = selfTest.p;
    IZeltoSwitchInstrumentSpecificFPOpen* fp = fpOpen.p;
    // The address 1 is no real string or array: a member that freed or replaced its out argument
    // before refusing would crash or be caught by the comparisons after the loop. The numbers 77
    // and 5 serve the same end.
    BSTR bstr = reinterpret_cast<BSTR>(0x1);
    LONG number = 77;
    VARIANT_BOOL flag = 5;
    SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(0x1);
    // Names and lists are passed as null here. The expected answer is still the missing
    // connection, so that check has to come before any look at the arguments.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetOdometers", [&] { return s->GetOdometers(nullptr, &array); }},
        {"CloseRelays", [&] { return s->CloseRelays(nullptr); }},
        {"OpenRelays", [&] { return s->OpenRelays(nullptr); }},
        {"ExternalConnection", [&] { return s->ExternalConnection(nullptr, nullptr); }},
        {"AddPathLevelExcludeList", [&] { return s->AddPathLevelExcludeList(nullptr, nullptr); }},
        {"AddRelayLevelExcludeList", [&] { return s->AddRelayLevelExcludeList(nullptr, nullptr); }},
        {"RemovePathLevelExcludeList", [&] { return s->RemovePathLevelExcludeList(nullptr); }},
        {"RemoveRelayLevelExcludeList", [&] { return s->RemoveRelayLevelExcludeList(nullptr); }},
        {"LoadState", [&] { return s->LoadState(1); }},
        {"GetRelayState",
         [&] {
             // The out argument has the enumeration's type, so the marker 77 is carried into a
             // local and back. If the member leaves the local alone, number is still 77; if it
             // writes, the check at the end sees it.
             auto state = static_cast<ZeltoSwitchRelayStateEnum>(number);
             HRESULT hr = s->GetRelayState(nullptr, &state);
             number = state;
             return hr;
         }},
        {"GetRelayStates", [&] { return s->GetRelayStates(nullptr, &array); }},
        {"get_ListOfChannels", [&] { return s->get_ListOfChannels(&bstr); }},
        {"get_ListOfParallelIOs", [&] { return s->get_ListOfParallelIOs(&bstr); }},
        {"get_ListOfAttenuators", [&] { return s->get_ListOfAttenuators(&bstr); }},
        {"get_VerifyRelayState", [&] { return s->get_VerifyRelayState(&flag); }},
        {"put_VerifyRelayState", [&] { return s->put_VerifyRelayState(VARIANT_TRUE); }},
        {"get_SerialNumber", [&] { return s->get_SerialNumber(&bstr); }},
        {"get_ListOfRelays", [&] { return s->get_ListOfRelays(&bstr); }},
        {"get_InstrumentHardwareRevision", [&] { return s->get_InstrumentHardwareRevision(&bstr); }},
        {"GetStatus", [&] { return st->GetStatus(&number, &bstr); }},
        {"Initiate", [&] { return st->Initiate(); }},
        {"get_Report", [&] { return st->get_Report(&bstr); }},
        {"ResetLatchedStatus", [&] { return fp->ResetLatchedStatus(); }},
        {"get_Enabled", [&] { return fp->get_Enabled(&flag); }},
        {"put_Enabled", [&] { return fp->put_Enabled(VARIANT_TRUE); }},
        {"get_Detection",
         [&] { return drvtest::getLong<&IZeltoSwitchInstrumentSpecificFPOpen::get_Detection>(fp, &number); }},
        {"put_Detection", [&] { return fp->put_Detection(ZeltoSwitchDetectionFall); }},
        {"get_CurrentStatus", [&] { return fp->get_CurrentStatus(&number); }},
        {"get_LatchedStatus", [&] { return fp->get_LatchedStatus(&number); }},
    };
    // The error information is taken in each round, so a call that failed without setting a text
    // of its own cannot pass on the text of the call before it.
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), kNotConnected);
        EXPECT_EQ(fwtest::TakeErrorInfo().description, kNotConnectedText);
    }
    // One check after the loop covers the whole table, since the calls share these four variables
    // and a write by one of them would remain visible.
    EXPECT_EQ(bstr, reinterpret_cast<BSTR>(0x1));
    EXPECT_EQ(number, 77);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(array, reinterpret_cast<SAFEARRAY*>(0x1));
}

TEST_F(InstrumentSpecificTest, InterfacePropertiesWorkBeforeInitializeAndBelongToTheSameObject) {
    IZeltoSwitchInstrumentSpecific* s = specific.p;
    // COM promises one identical pointer for an object only when IUnknown is asked for; pointers
    // to its other interfaces may differ. The identity is therefore compared through this pointer.
    IUnknown* self = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self)), S_OK);
    CComPtr<IZeltoSwitchParallelIOs> ports;
    CComPtr<IZeltoSwitchAttenuators> attenuators;
    CComPtr<IZeltoSwitchInstrumentSpecificSelfTest> handedSelfTest;
    CComPtr<IZeltoSwitchInstrumentSpecificFPOpen> handedFpOpen;
    ASSERT_EQ(s->get_ParallelIOs(&ports), S_OK);
    ASSERT_EQ(s->get_Attenuators(&attenuators), S_OK);
    ASSERT_EQ(s->get_SelfTest(&handedSelfTest), S_OK);
    ASSERT_EQ(s->get_FPOpen(&handedFpOpen), S_OK);
    for (IUnknown* handed :
         {static_cast<IUnknown*>(ports.p), static_cast<IUnknown*>(attenuators.p),
          static_cast<IUnknown*>(handedSelfTest.p), static_cast<IUnknown*>(handedFpOpen.p)}) {
        // Asking the handed-out interface for IUnknown gives the object behind it. A separate
        // helper object would answer with another pointer than self.
        IUnknown* unknown = nullptr;
        ASSERT_EQ(handed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        EXPECT_EQ(unknown, self);
        // QueryInterface has added a reference, which is given back in each round; the one taken
        // for self is given back at the end of the test.
        unknown->Release();
    }
    // Every member of a handed-out interface still needs Initialize.
    EXPECT_EQ(handedFpOpen->ResetLatchedStatus(), kNotConnected);
    EXPECT_EQ(handedSelfTest->Initiate(), kNotConnected);
    self->Release();
}

TEST_F(InstrumentSpecificTest, LogMethodsPassTheFrameBeforeInitializeAndTheCoreRefusesThem) {
    CComBSTR file("unused.log"), mode("w");
    EXPECT_EQ(specific.p->OpenLogFile(file, mode), kNotConnected);
    EXPECT_EQ(fwtest::TakeErrorInfo().description, kNotConnectedText);
    // This second refusal is made for its error information: the text was compared after
    // OpenLogFile, and the help file is looked at here.
    EXPECT_EQ(specific.p->CloseLogFile(), kNotConnected);
    // The core's refusal is a core error: no help file, unlike the framework's message 12.
    EXPECT_EQ(fwtest::TakeErrorInfo().helpFile, "");
}

TEST_F(InstrumentSpecificTest, NullOutputsAreRefusedWithTheMemberAndParameterNames) {
    // The session has to be open, or the calls would be refused for the missing connection before
    // the null pointer is noticed.
    openSimulated();
    IZeltoSwitchInstrumentSpecific* s = specific.p;
    IZeltoSwitchInstrumentSpecificSelfTest* st = selfTest.p;
    IZeltoSwitchInstrumentSpecificFPOpen* fp = fpOpen.p;
    BSTR bstr = nullptr;
    LONG number = 0;
    // The first part of each entry is also the piece of the expected message that names member and
    // parameter. GetStatus is listed three times to fix the order of its checks: with both outputs
    // null, or only the first, 'Status' is named; 'Message' is named only when Status was given.
    const std::vector<std::pair<std::string, std::function<HRESULT()>>> calls = {
        {"'GetOdometers', parameter 'OdometersArray'", [&] { return s->GetOdometers(nullptr, nullptr); }},
        {"'GetRelayState', parameter 'val'", [&] { return s->GetRelayState(nullptr, nullptr); }},
        {"'GetRelayStates', parameter 'States'", [&] { return s->GetRelayStates(nullptr, nullptr); }},
        {"'get_ParallelIOs', parameter 'val'", [&] { return s->get_ParallelIOs(nullptr); }},
        {"'get_Attenuators', parameter 'val'", [&] { return s->get_Attenuators(nullptr); }},
        {"'get_SelfTest', parameter 'val'", [&] { return s->get_SelfTest(nullptr); }},
        {"'get_FPOpen', parameter 'val'", [&] { return s->get_FPOpen(nullptr); }},
        {"'get_ListOfChannels', parameter 'val'", [&] { return s->get_ListOfChannels(nullptr); }},
        {"'get_SerialNumber', parameter 'val'", [&] { return s->get_SerialNumber(nullptr); }},
        {"'get_VerifyRelayState', parameter 'val'", [&] { return s->get_VerifyRelayState(nullptr); }},
        {"'get_InstrumentHardwareRevision', parameter 'val'",
         [&] { return s->get_InstrumentHardwareRevision(nullptr); }},
        {"'GetStatus', parameter 'Status'", [&] { return st->GetStatus(nullptr, nullptr); }},
        {"'GetStatus', parameter 'Status'", [&] { return st->GetStatus(nullptr, &bstr); }},
        {"'GetStatus', parameter 'Message'", [&] { return st->GetStatus(&number, nullptr); }},
        {"'get_Report', parameter 'val'", [&] { return st->get_Report(nullptr); }},
        {"'get_Detection', parameter 'val'", [&] { return fp->get_Detection(nullptr); }},
        {"'get_LatchedStatus', parameter 'val'", [&] { return fp->get_LatchedStatus(nullptr); }},
    };
    for (const auto& [names, call] : calls) {
        SCOPED_TRACE(names);
        EXPECT_EQ(call(), kNullPointer);
        EXPECT_EQ(fwtest::TakeErrorInfo().description,
                  "ZeltoSwitch: Null pointer passed for method " + names + ".");
    }
}

// ---- Simulation answers ----------------------------------------------------------------------

TEST_F(InstrumentSpecificTest, SimulatedTextsAreEmptyNeverNull) {
    openSimulated();
    // The lambdas take the out pointer as a parameter, so that the loop can hand each getter a
    // fresh null string.
    const std::vector<std::pair<const char*, std::function<HRESULT(BSTR*)>>> getters = {
        {"ListOfRelays", [&](BSTR* v) { return specific.p->get_ListOfRelays(v); }},
        {"InstrumentHardwareRevision",
         [&](BSTR* v) { return specific.p->get_InstrumentHardwareRevision(v); }},
        {"SerialNumber", [&](BSTR* v) { return specific.p->get_SerialNumber(v); }},
        {"Report", [&](BSTR* v) { return selfTest.p->get_Report(v); }},
    };
    for (const auto& [name, get] : getters) {
        SCOPED_TRACE(name);
        BSTR value = nullptr;
        ASSERT_EQ(get(&value), S_OK);
        // SysStringLen also gives 0 for a null BSTR, so the length alone would not tell an empty
        // string from a missing one.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(SysStringLen(value), 0u);
        SysFreeString(value);
    }
}

TEST_F(InstrumentSpecificTest, SimulatedVerifyRelayStateReturnsExactlyWhatWasPut) {
    openSimulated();
    // The start value 9 is neither true nor false, so the VARIANT_FALSE read next must have been
    // written by the getter.
    VARIANT_BOOL value = 9;
    ASSERT_EQ(specific.p->get_VerifyRelayState(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // The value 1 has to come back as 1 and not turned into VARIANT_TRUE, which is -1.
    for (VARIANT_BOOL put : {VARIANT_BOOL{1}, VARIANT_TRUE, VARIANT_FALSE}) {
        ASSERT_EQ(specific.p->put_VerifyRelayState(put), S_OK);
        ASSERT_EQ(specific.p->get_VerifyRelayState(&value), S_OK);
        EXPECT_EQ(value, put);
    }
}

TEST_F(InstrumentSpecificTest, SimulatedFrontPanelOpenStartsAtItsDefaultsAndKeepsWhatIsPut) {
    openSimulated();
    IZeltoSwitchInstrumentSpecificFPOpen* fp = fpOpen.p;
    VARIANT_BOOL enabled = 0;
    ZeltoSwitchDetectionEnum detection{};
    // Both start at 5, because the expected answer is 0 and an untouched variable must not pass
    // for it.
    LONG current = 5, latched = 5;
    ASSERT_EQ(fp->get_Enabled(&enabled), S_OK);
    ASSERT_EQ(fp->get_Detection(&detection), S_OK);
    ASSERT_EQ(fp->get_CurrentStatus(&current), S_OK);
    ASSERT_EQ(fp->get_LatchedStatus(&latched), S_OK);
    EXPECT_EQ(enabled, VARIANT_TRUE);
    EXPECT_EQ(detection, 1000);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(latched, 0);

    ASSERT_EQ(fp->put_Enabled(VARIANT_FALSE), S_OK);
    ASSERT_EQ(fp->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_FALSE);
    for (LONG put : {1002, 7, -1}) { // values outside the enumeration are kept too
        ASSERT_EQ(fp->put_Detection(static_cast<ZeltoSwitchDetectionEnum>(put)), S_OK);
        ASSERT_EQ(fp->get_Detection(&detection), S_OK);
        EXPECT_EQ(detection, put);
    }
    // Invalidating the cache forgets what was put.
    ASSERT_EQ(operation->InvalidateAllAttributes(), S_OK);
    ASSERT_EQ(fp->get_Enabled(&enabled), S_OK);
    ASSERT_EQ(fp->get_Detection(&detection), S_OK);
    // The last values put were VARIANT_FALSE and -1, so VARIANT_TRUE and 1000 can only be the
    // defaults again.
    EXPECT_EQ(enabled, VARIANT_TRUE);
    EXPECT_EQ(detection, 1000);
}

TEST_F(InstrumentSpecificTest, MethodsWithoutASimulationAnswerStillReachTheCore) {
    // A simulated session has no object-protocol cards, so the core refuses them as not supported.
    openSimulated();
    // The marker 42 and the null message show at the end whether the refused GetStatus wrote to
    // either of them.
    LONG status = 42;
    BSTR message = nullptr;
    // The last part of each entry is the end of the message, which names the method; the text
    // before it is common to all three and is added in the loop.
    const std::vector<std::tuple<const char*, std::function<HRESULT()>, HRESULT, std::string>> calls = {
        {"GetStatus", [&] { return selfTest.p->GetStatus(&status, &message); }, kMethodNotSupported,
         "method GetStatus."},
        {"Initiate", [&] { return selfTest.p->Initiate(); }, kMethodNotSupported, "method Initiate."},
        {"ResetLatchedStatus", [&] { return fpOpen.p->ResetLatchedStatus(); }, kMethodNotSupported,
         "method ResetLatchedStatus."},
    };
    for (const auto& [name, call, code, tail] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), code);
        EXPECT_EQ(fwtest::TakeErrorInfo().description,
                  "ZeltoSwitch: Does not support this class-compliant feature: " + tail);
    }
    // A failed GetStatus writes neither argument.
    EXPECT_EQ(status, 42);
    EXPECT_EQ(message, nullptr);
}

// ---- Cache -------------------------------------------------------------------------------------

TEST_F(InstrumentSpecificTest, CachedListOfChannelsCallsTheCoreOnceUntilTheCacheIsInvalidated) {
    openSimulated(); // the list has no simulation answer: it asks the core
    const std::string log = ::testing::TempDir() + "drv2_list_of_channels.log";
    // The log is opened after the session, since the core refuses it without a connection, and
    // before the first read, so that this read is counted too.
    ASSERT_EQ(specific->OpenLogFile(CComBSTR(std::string_view(log)), CComBSTR("w")), S_OK);
    // Each read starts from a null string and returns the text as a std::string, so that later
    // reads can be compared with the first.
    auto read = [&] {
        BSTR value = nullptr;
        EXPECT_EQ(specific->get_ListOfChannels(&value), S_OK);
        return take(value);
    };
    const std::string first = read();
    EXPECT_NE(first.find("1!CH1H"), std::string::npos) << first;
    EXPECT_EQ(first.find(' '), std::string::npos);
    // The text is the same with or without a cache; that this read did not reach the core shows
    // only in the number of log lines counted below.
    EXPECT_EQ(read(), first);
    ASSERT_EQ(operation->InvalidateAllAttributes(), S_OK);
    EXPECT_EQ(read(), first);
    ASSERT_EQ(operation->put_Cache(VARIANT_FALSE), S_OK);
    read();
    read();
    // The log is closed before it is read back, so that the lines of the last calls are in the
    // file.
    ASSERT_EQ(specific->CloseLogFile(), S_OK);

    // The core writes one call line per call it served: once, once after invalidating, twice uncached.
    std::ifstream in(log);
    const std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int calls = 0;
    // Counts the places where the name occurs, going on one character after each hit. The sum
    // equals the number of calls because a call line holds the name once.
    for (auto at = lines.find("ImpSwitchInstrumentSpecific::get_ListOfChannels"); at != std::string::npos;
         at = lines.find("ImpSwitchInstrumentSpecific::get_ListOfChannels", at + 1))
        ++calls;
    EXPECT_EQ(calls, 4) << lines;
}

// ---- Relays and arrays ---------------------------------------------------------------------------

TEST_F(InstrumentSpecificTest, RelayArraysHaveOneElementPerRelayAndReplaceWhatTheCallerPassed) {
    // Single relays can be closed and opened only in the individual relay mode; without it
    // CloseRelays fails with kWrongMode, as a later test checks.
    openSimulated("slots=(1=mux), IndividualRelayMode=True");
    IZeltoSwitchInstrumentSpecific* s = specific.p;
    ASSERT_EQ(s->CloseRelays(CComBSTR("K2")), S_OK);

    SAFEARRAY* states = nullptr;
    ASSERT_EQ(s->GetRelayStates(CComBSTR("K1,K2,K1"), &states), S_OK);
    // K1 is open (602) and K2 was just closed (603). K1 is named twice and has two elements:
    // repeated names are not merged, and the order is that of the list.
    EXPECT_EQ(elements(states), (std::vector<LONG>{602, 603, 602}));
    // The array passed in is freed and replaced (the leak checker sees it otherwise).
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(s->GetRelayStates(CComBSTR("K2"), &states), S_OK);
    // The array passed in had three elements and the answer has one, so the result is sized by the
    // new list and not by the old array.
    EXPECT_EQ(elements(states), (std::vector<LONG>{603}));

    SAFEARRAY* counts = nullptr;
    ASSERT_EQ(s->GetOdometers(CComBSTR("K2,K3"), &counts), S_OK);
    // Only the sizes are compared: one count per named relay, whatever the counts are.
    EXPECT_EQ(elements(counts).size(), 2u);
    ASSERT_EQ(s->GetOdometers(CComBSTR("K2"), &counts), S_OK);
    EXPECT_EQ(elements(counts).size(), 1u);
    // An empty list and one final comma add no relay.
    ASSERT_EQ(s->GetOdometers(CComBSTR(""), &counts), S_OK);
    // An empty list must still give an array, one with no elements. The pointer is checked first
    // because elements() returns an empty vector for null as well.
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(elements(counts).empty());
    ASSERT_EQ(s->GetRelayStates(CComBSTR("K2,"), &states), S_OK);
    EXPECT_EQ(elements(states), (std::vector<LONG>{603}));

    // A failing call leaves the caller's array as it was.
    SAFEARRAY* kept = counts;
    // K99 is not a relay of this card. The pointer is compared afterwards, so a call that had
    // destroyed or replaced the array before failing would be noticed.
    EXPECT_NE(s->GetOdometers(CComBSTR("K99"), &counts), S_OK);
    EXPECT_EQ(counts, kept);

    ZeltoSwitchRelayStateEnum state{};
    ASSERT_EQ(s->GetRelayState(CComBSTR("K2"), &state), S_OK);
    EXPECT_EQ(state, 603);
    ASSERT_EQ(s->OpenRelays(CComBSTR("K2")), S_OK);
    ASSERT_EQ(s->GetRelayState(CComBSTR("K2"), &state), S_OK);
    EXPECT_EQ(state, 602);
    SafeArrayDestroy(states);
    SafeArrayDestroy(counts);
}

TEST_F(InstrumentSpecificTest, CoreFailuresReachTheCallerWithTheirCodeAndText) {
    // The default setup leaves the individual relay mode off, which is what makes the relay-level
    // calls in the table fail with kWrongMode.
    openSimulated();
    IZeltoSwitchInstrumentSpecific* s = specific.p;
    const std::vector<std::tuple<const char*, std::function<HRESULT()>, HRESULT>> calls = {
        {"CloseRelays outside relay mode", [&] { return s->CloseRelays(CComBSTR("K1")); }, kWrongMode},
        {"LoadState outside relay mode", [&] { return s->LoadState(1); }, kWrongMode},
        {"AddRelayLevelExcludeList",
         [&] { return s->AddRelayLevelExcludeList(CComBSTR("K1"), CComBSTR("x")); }, kWrongMode},
        {"unknown exclude list", [&] { return s->RemovePathLevelExcludeList(CComBSTR("none")); },
         static_cast<HRESULT>(0x8004440Cu)},
        {"null channel list reads as empty",
         [&] { return s->AddPathLevelExcludeList(nullptr, CComBSTR("x")); },
         static_cast<HRESULT>(0x80047010u)},
        {"unknown first channel",
         [&] { return s->ExternalConnection(CComBSTR("nowhere"), CComBSTR("CH1H")); },
         static_cast<HRESULT>(0x80044406u)},
    };
    for (const auto& [name, call, code] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), code);
        fwtest::ErrorInfoSeen seen = fwtest::TakeErrorInfo();
        // rfind with start position 0 can match only at the beginning, so this tests for the
        // prefix. The next check asks for some text after it.
        EXPECT_EQ(seen.description.rfind("ZeltoSwitch: ", 0), 0u) << seen.description;
        EXPECT_GT(seen.description.size(), std::string("ZeltoSwitch: ").size());
        EXPECT_EQ(seen.helpFile, "");
    }
    // After all these refusals the session still works: a list is added with two channels and then
    // removed under the name it was given.
    ASSERT_EQ(s->AddPathLevelExcludeList(CComBSTR("CH1H,CH2H"), CComBSTR("pair")), S_OK);
    EXPECT_EQ(s->RemovePathLevelExcludeList(CComBSTR("pair")), S_OK);
}

} // namespace

namespace {

// ---- Trace -------------------------------------------------------------------------------------

TEST_F(InstrumentSpecificTest, TraceRecordsTheOdometersAsInOutAndTheStatesAsOut) {
    namespace fs = std::filesystem;
    // The process number keeps test processes that run at the same time from sharing a folder, and
    // so from writing or removing each other's trace.
    const fs::path folder = fs::path(::testing::TempDir()) / ("drv2trace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The trace settings travel in the driver setup. TraceName is given without an extension, and
    // the trace is read back from run.xml.
    openSimulated("Trace=true, TraceName=" + (folder / "run").string() +
                  ", slots=(1=mux), IndividualRelayMode=True");
    SAFEARRAY* counts = nullptr;
    SAFEARRAY* states = nullptr;
    ASSERT_EQ(specific->GetOdometers(CComBSTR("K1"), &counts), S_OK);
    ASSERT_EQ(specific->GetRelayStates(CComBSTR("K1,K2"), &states), S_OK);
    // The session is closed before the trace is read, so that the file is finished. The two arrays
    // belong to the test and stay valid after Close.
    ASSERT_EQ(root()->Close(), S_OK);
    SafeArrayDestroy(counts);
    SafeArrayDestroy(states);

    std::ifstream in(folder / "run.xml", std::ios::binary);
    const std::string trace{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The folder goes before the checks, so a failing one leaves nothing behind; the trace is in
    // memory by then and is printed with the failure.
    fs::remove_all(folder);
    // Both methods replace the caller's array, yet they are recorded differently: GetOdometers
    // lists its array as InOut, GetRelayStates as Out.
    EXPECT_NE(trace.find("Name=\"OdometersArray\" Direction=\"InOut\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("Name=\"States\" Direction=\"Out\""), std::string::npos) << trace;
}

} // namespace
