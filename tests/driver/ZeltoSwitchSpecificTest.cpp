// The instrument-specific interface and its self-test and front-panel-open sub-interfaces on
// simulated cards: arrays exact in length, the simulation answers, and the core's refusals.
#include "driver/DriverFixture.h"

using drvtest::bstr;
using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

namespace {

// Reads the elements from index 0 upwards into a LONG each, so it suits zero-based arrays of
// 32-bit integers, which is what the driver must return.
std::vector<LONG> values(SAFEARRAY* array) {
    std::vector<LONG> out;
    const ULONG count = safeArrayElementCount(array);
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        LONG v = 0;
        SafeArrayGetElement(array, &i, &v);
        out.push_back(v);
    }
    return out;
}

// One multiplexer card with its relays addressed one by one. Opened with the default options,
// CloseRelays is refused, as the last test here shows.
constexpr const char* kRelayMode = "Simulate=true, DriverSetup=slots=(1=mux), IndividualRelayMode=True";

} // namespace

TEST_F(DriverFixture, RelaysAndTheirStatesAsArrays) {
    ASSERT_EQ(open(kRelayMode), S_OK) << TakeErrorInfo().description;
    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    ASSERT_EQ(root()->get_InstrumentSpecific(&specific), S_OK);
    ASSERT_EQ(specific->CloseRelays(bstr("K2")), S_OK) << TakeErrorInfo().description;
    ZeltoSwitchRelayStateEnum state{};
    EXPECT_EQ(specific->GetRelayState(bstr("K2"), &state), S_OK);
    // 603 is the closed state and 602 the open one, as the mixed list below shows.
    EXPECT_EQ(state, 603);

    // An array passed in is replaced (and freed), repeatedly, without a leak.
    SAFEARRAY* states = SafeArrayCreateVector(VT_I4, 0, 5);
    // The first round hands in the five-element array made above, the later rounds the driver's
    // own earlier result. Three names must give exactly three elements, so nothing of the old
    // length may survive.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(specific->GetRelayStates(bstr("K1,K2,K3"), &states), S_OK) << TakeErrorInfo().description;
        EXPECT_EQ(values(states), (std::vector<LONG>{602, 603, 602}));
        LONG lower = -1;
        SafeArrayGetLBound(states, 1, &lower);
        EXPECT_EQ(lower, 0);
    }
    SafeArrayDestroy(states);
    // Unlike the states, this output starts as null, which the call must accept as well.
    SAFEARRAY* counts = nullptr;
    ASSERT_EQ(specific->GetOdometers(bstr("K1,K2"), &counts), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(values(counts).size(), 2u);
    SafeArrayDestroy(counts);

    EXPECT_EQ(specific->GetRelayStates(bstr("K1"), nullptr), static_cast<HRESULT>(0x80047058u));
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'GetRelayStates', parameter 'States'.");
    EXPECT_EQ(specific->AddRelayLevelExcludeList(bstr("K1,K2"), bstr("x")),
              static_cast<HRESULT>(0x80047011u));
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Does not support this class-compliant feature: method AddRelayLevelExcludeList.");
}

TEST_F(DriverFixture, SimulationAnswersWithoutTheCore) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    ASSERT_EQ(root()->get_InstrumentSpecific(&specific), S_OK);
    BSTR text = nullptr;
    for (auto get : {&IZeltoSwitchInstrumentSpecific::get_ListOfRelays,
                     &IZeltoSwitchInstrumentSpecific::get_InstrumentHardwareRevision,
                     &IZeltoSwitchInstrumentSpecific::get_SerialNumber}) {
        ASSERT_EQ((specific.p->*get)(&text), S_OK);
        // COM treats a null BSTR as an empty string, so the comparison with an empty text might
        // not tell the two apart; the driver must return an allocated one.
        EXPECT_NE(text, nullptr);
        EXPECT_EQ(take(text), "");
    }
    // Starts as the opposite of the expected answer, so a getter that writes nothing fails. The
    // setter's value must then be kept while simulating.
    VARIANT_BOOL verify = VARIANT_TRUE;
    EXPECT_EQ(specific->get_VerifyRelayState(&verify), S_OK);
    EXPECT_EQ(verify, VARIANT_FALSE);
    EXPECT_EQ(specific->put_VerifyRelayState(VARIANT_TRUE), S_OK);
    EXPECT_EQ(specific->get_VerifyRelayState(&verify), S_OK);
    EXPECT_EQ(verify, VARIANT_TRUE);

    CComPtr<IZeltoSwitchInstrumentSpecificFPOpen> fp;
    ASSERT_EQ(specific->get_FPOpen(&fp), S_OK);
    VARIANT_BOOL enabled = VARIANT_FALSE;
    ZeltoSwitchDetectionEnum detection{};
    EXPECT_EQ(fp->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_TRUE);
    EXPECT_EQ(fp->get_Detection(&detection), S_OK);
    EXPECT_EQ(detection, 1000);
    EXPECT_EQ(fp->put_Detection(ZeltoSwitchDetectionFall), S_OK);
    EXPECT_EQ(fp->get_Detection(&detection), S_OK);
    EXPECT_EQ(detection, 1001);

    // Without object-protocol cards the card self-test is not supported.
    CComPtr<IZeltoSwitchInstrumentSpecificSelfTest> selfTest;
    ASSERT_EQ(specific->get_SelfTest(&selfTest), S_OK);
    LONG status = 0;
    EXPECT_EQ(selfTest->GetStatus(&status, &text), static_cast<HRESULT>(0x80047011u));
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Does not support this class-compliant feature: method GetStatus.");
    // The same object refuses GetStatus but answers the report, so support is decided per method
    // and not for the interface as a whole.
    EXPECT_EQ(selfTest->get_Report(&text), S_OK) << "simulating: an empty report";
    EXPECT_EQ(take(text), "");
}

TEST_F(DriverFixture, CoreRefusesWhatItsStateForbids) {
    CComPtr<IZeltoSwitchInstrumentSpecific> specific;
    // Interfaces can be fetched before the driver is opened, which is what lets the uninitialised
    // case be tried.
    ASSERT_EQ(root()->get_InstrumentSpecific(&specific), S_OK);
    // The log file's bodies skip the initialised check; the core still refuses.
    EXPECT_EQ(specific->CloseLogFile(), static_cast<HRESULT>(0x8004701Du));
    EXPECT_EQ(TakeErrorInfo().helpFile, "");
    // The open sits between the calls because the one above needs a driver not yet opened, while
    // the two below need an open one to reach their own refusals.
    ASSERT_EQ(open(), S_OK);
    EXPECT_EQ(specific->CloseRelays(bstr("K1")), static_cast<HRESULT>(0x80044420u)) << "not in relay mode";
    EXPECT_EQ(specific->OpenLogFile(bstr("/nonexistent/x.log"), bstr("q")),
              static_cast<HRESULT>(0x80044053u));
}
