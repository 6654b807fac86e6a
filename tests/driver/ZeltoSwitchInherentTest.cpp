// The driver object's class, frame and inherent interfaces on simulated test cards.
#include <filesystem>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "driver/DriverFixture.h"

using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

namespace {

// Checks what the driver object answers through its inherent interfaces before, during and after a
// simulated session: option strings, identity, utility calls, option setters and error
// information. A test either opens a session through the fixture or deliberately calls without
// one, then compares the returned code and the output. After a refused call it takes the error
// information before making the next call, so the text belongs to that call. Several tests keep
// their cases in a table of rows and run them in a loop on one driver object, so a row must leave
// the object ready for the next.
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701Du);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058u);
constexpr HRESULT kInvalidValue = static_cast<HRESULT>(0x80047010u);
constexpr HRESULT kSimulationFixed = static_cast<HRESULT>(0x80047062u);
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80047011u);

// One option string as the caller writes it, and the complete string the core is expected to
// receive for it.
struct OptionCase {
    const char* options;
    const char* core;
};

} // namespace

// The rebuilt string has a fixed order, whatever the caller's: Simulate, QueryInstrStatus, Cache,
// RangeCheck, then the setup. The first case shows the values filled in for options left out
// (False, True, True); the second names QueryInstrStatus last and still finds it in second place.
// InitializedFromIVI=true goes in front of the caller's own setup.
TEST_F(DriverFixture, TheCoreReceivesTheRebuiltOptionString) {
    const OptionCase cases[] = {
        {"Simulate=true, DriverSetup=slots=(1=mux)",
         "Simulate=True,QueryInstrStatus=False,Cache=True,RangeCheck=True, DriverSetup = "
         "InitializedFromIVI=true,slots=(1=mux)"},
        {"Simulate=true, Cache=false, RangeCheck=false, QueryInstrStatus=true, DriverSetup=slots=(1=mux)",
         "Simulate=True,QueryInstrStatus=True,Cache=False,RangeCheck=False, DriverSetup = "
         "InitializedFromIVI=true,slots=(1=mux)"},
    };
    for (const OptionCase& c : cases) {
        ASSERT_EQ(open(c.options), S_OK) << c.options << ": " << TakeErrorInfo().description;
        EXPECT_EQ(driver->CoreOptionString(), c.core);
        // Closing here lets the next case open the same object with its own options.
        EXPECT_EQ(root()->Close(), S_OK);
    }
}

// An Initialize whose option string has no DriverSetup takes the one of the object's last Initialize
// when that was refused: the caller of the second opens cards it did not name. A Close forgets it.
TEST_F(DriverFixture, ARefusedInitializeLeavesItsDriverSetupToTheNext) {
    // The value 'yes' is refused, but the setup in the same string is kept. Its capital S shows up
    // again in get_DriverSetup below, which proves where the second session's setup came from.
    EXPECT_EQ(open("Simulate=yes, DriverSetup=Slots=(1=mux)"), static_cast<HRESULT>(0x8004704Cu));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: The 'yes' value in the option string is unknown.");
    ASSERT_EQ(open("Simulate=true"), S_OK) << TakeErrorInfo().description;
    BSTR text = nullptr;
    EXPECT_EQ(as<IIviDriverIdentity>()->get_InstrumentModel(&text), S_OK);
    EXPECT_EQ(take(text), "(1)MUX-2W4");
    EXPECT_EQ(as<IIviDriverOperation>()->get_DriverSetup(&text), S_OK);
    EXPECT_EQ(take(text), "Slots=(1=mux)");
    EXPECT_EQ(root()->Close(), S_OK);
    // The same string that opened a session above now fails, because Close dropped the remembered
    // setup and no slot is named any more.
    EXPECT_EQ(open("Simulate=true"), static_cast<HRESULT>(0x80044051u));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: No modules initialized.");
}

// Blanks alone may separate items, so the core puts a comma in front of the first place each option
// name stands: a value holding a name that does not stand earlier is split there. Simulate stands
// first in what the core receives, whatever the caller wrote, so a folder of that name stays whole.
TEST_F(DriverFixture, AValueHoldingAnOptionNameIsSplitThere) {
    namespace fs = std::filesystem;
    // Lower-case throughout: the core lower-cases file names too.
    const fs::path folder = fs::path("/tmp") / ("zelto_split_" + std::to_string(::getpid()));
    // Both folders exist beforehand, so the refused row cannot be put down to a missing folder.
    fs::create_directories(folder / "simulate");
    fs::create_directories(folder / "traces");
    const std::string cut = folder.string() + "/traces/a.log", whole = folder.string() + "/simulate/a.log";
    struct Row {
        std::string options;
        HRESULT code;
        const char* text;
    };
    // In the first row the name "model" inside "mymodel" gets the comma, giving "my,model". In the
    // second the folder "traces" holds the option name Trace, so the file name is cut there. In
    // the third "simulate" is not the first place of that name, and the path arrives whole.
    const Row rows[] = {
        {"Simulate=true, DriverSetup=Slots=(1=mymodel)", static_cast<HRESULT>(0x8004704Cu),
         "ZeltoSwitch: The (1=my,model) value in the option string is unknown."},
        {"Simulate=true, DriverSetup=Slots=(1=mux), LogFile=" + cut, static_cast<HRESULT>(0x80047002u),
         "ZeltoSwitch: Cannot open file."},
        {"Simulate=true, DriverSetup=Slots=(1=mux), LogFile=" + whole, S_OK, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(open(row.options.c_str()), row.code) << row.options;
        EXPECT_EQ(row.code == S_OK ? "" : TakeErrorInfo().description, row.text) << row.options;
        // Asks the driver and not the expected code, so a row that opened against expectation is
        // closed too and does not disturb the next one.
        if (driver->IsInitialized()) {
            EXPECT_EQ(root()->Close(), S_OK);
        }
    }
    // The log file at the full path shows that the third row's name was used uncut, and its
    // absence under traces that the second row's was not.
    EXPECT_TRUE(fs::exists(whole));
    EXPECT_FALSE(fs::exists(cut));
    fs::remove_all(folder);
}

TEST_F(DriverFixture, BeforeInitializeOnlyTheConstantMembersAnswer) {
    // Starts as true so that the expected false can only come from the getter.
    VARIANT_BOOL initialized = VARIANT_TRUE;
    EXPECT_EQ(root()->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);

    auto identity = as<IIviDriverIdentity>();
    using Getter = HRESULT (IIviDriverIdentity::*)(BSTR*);
    // The expected code also selects the checks: a row with kNotInitialized must leave the output
    // null and set error information that names the identity interface.
    struct Row {
        Getter get;
        HRESULT expected;
        const char* text; // null: not compared
    };
    const Row rows[] = {
        {&IIviDriverIdentity::get_Identifier, S_OK, "ZeltoSwitch"},
        {&IIviDriverIdentity::get_Revision, S_OK, "4.3.1.0"},
        {&IIviDriverIdentity::get_Vendor, S_OK, "Orv Instruments Corporation"},
        {&IIviDriverIdentity::get_Description, S_OK, "Software driver for Orv Switching instruments"},
        {&IIviDriverIdentity::get_SupportedInstrumentModels, S_OK, nullptr},
        {&IIviDriverIdentity::get_GroupCapabilities, kNotInitialized, nullptr},
        {&IIviDriverIdentity::get_InstrumentModel, kNotInitialized, nullptr},
        {&IIviDriverIdentity::get_InstrumentFirmwareRevision, kNotInitialized, nullptr},
    };
    for (const Row& row : rows) {
        BSTR text = nullptr;
        // The member pointer is applied to the raw interface pointer, so one loop can call eight
        // different getters with the same signature.
        EXPECT_EQ((identity.p->*row.get)(&text), row.expected);
        if (row.text) {
            EXPECT_EQ(take(text), row.text);
        }
        if (row.expected == kNotInitialized) {
            EXPECT_EQ(text, nullptr);
            auto info = TakeErrorInfo();
            EXPECT_EQ(info.description,
                      "ZeltoSwitch: A connection to the instrument has not been established.");
            EXPECT_TRUE(info.guid == IIviDriverIdentity::iid);
        }
        // Frees the list of models, which is not compared and so does not go through take. In the
        // refused rows text is null, which SysFreeString ignores.
        SysFreeString(text);
    }
    EXPECT_EQ(root()->Close(), kNotInitialized);
    EXPECT_EQ(as<IIviDriverUtility>()->Reset(), kNotInitialized);
    EXPECT_EQ(as<IIviDriverOperation>()->put_Cache(VARIANT_TRUE), kNotInitialized);

    // The child interfaces are this same object's, before Initialize too.
    CComPtr<IIviDriverUtility> utility;
    EXPECT_EQ(root()->get_Utility(&utility), S_OK);
    // Compares interface pointers, not just success: get_Utility has to hand out the same pointer
    // that a query on the driver gives.
    EXPECT_TRUE(utility.p == as<IIviDriverUtility>().p);
}

TEST_F(DriverFixture, SupportedModelsAreOneListWithoutBlanks) {
    BSTR text = nullptr;
    ASSERT_EQ(as<IIviDriverIdentity>()->get_SupportedInstrumentModels(&text), S_OK);
    const std::string models = take(text);
    std::vector<std::string> names;
    std::stringstream in(models);
    // Splitting at commas keeps an empty piece between two neighbouring commas, so such a gap
    // would change the count and fail the check for empty names.
    for (std::string name; std::getline(in, name, ',');)
        names.push_back(name);
    EXPECT_EQ(names.size(), 112u);
    EXPECT_EQ(models.find(' '), std::string::npos);
    for (const auto& name : names)
        EXPECT_FALSE(name.empty());
    EXPECT_TRUE(driver->GetModelFamilyTable().isModelOfFamily(names.front(), "Default"));
    // The published list and the family table must have the same size; a model added to the driver
    // changes both expected numbers here.
    EXPECT_EQ(driver->GetModelFamilyTable().modelFamily.size(), 112u);
}

TEST_F(DriverFixture, NullOutputsAreRefusedBeforeTheHookRuns) {
    // With a session open, the refusals below can come only from the null checks and not from a
    // missing connection.
    ASSERT_EQ(open(), S_OK);
    EXPECT_EQ(root()->get_Path(nullptr), kNullPointer);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'get_Path', parameter 'val'.");
    auto utility = as<IIviDriverUtility>();
    BSTR message = nullptr;
    // Both outputs are null, and the error names the first of them: parameters are checked in
    // their order.
    EXPECT_EQ(utility->SelfTest(nullptr, nullptr), kNullPointer);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'SelfTest', parameter 'TestResult'.");
    // The 7 is a marker. The first output is valid and only the second is null, yet the call must
    // fail before it writes anything, so the marker has to survive.
    LONG code = 7;
    EXPECT_EQ(utility->ErrorQuery(&code, nullptr), kNullPointer);
    EXPECT_EQ(code, 7) << "outputs of a failed check stay as passed";
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'ErrorQuery', parameter 'ErrorMessage'.");
    SysFreeString(message);
}

TEST_F(DriverFixture, SimulatedSessionAnswersIdentityAndUtility) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    VARIANT_BOOL initialized = VARIANT_FALSE;
    EXPECT_EQ(root()->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_TRUE);

    auto identity = as<IIviDriverIdentity>();
    BSTR text = nullptr;
    EXPECT_EQ(identity->get_InstrumentModel(&text), S_OK);
    EXPECT_EQ(take(text), "(1)MUX-2W4");
    EXPECT_EQ(identity->get_InstrumentFirmwareRevision(&text), S_OK);
    EXPECT_EQ(take(text), "Not available while simulating");
    EXPECT_EQ(identity->get_GroupCapabilities(&text), S_OK);
    EXPECT_EQ(take(text), "IviSwtchBase,IviSwtchScanner,IviSwtchSoftwareTrigger");
    // Starts at 9 because the expected answer is 0, which an untouched zero would seem to confirm.
    // The -1 in result below serves the same purpose.
    LONG major = 9;
    EXPECT_EQ(identity->get_SpecificationMajorVersion(&major), S_OK);
    EXPECT_EQ(major, 0);

    auto utility = as<IIviDriverUtility>();
    LONG result = -1;
    EXPECT_EQ(utility->SelfTest(&result, &text), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(take(text), "Self Test Passed");
    EXPECT_EQ(utility->ErrorQuery(&result, &text), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(take(text), "Success");
    EXPECT_EQ(utility->Reset(), S_OK);
    EXPECT_EQ(utility->Disable(), S_OK);
    EXPECT_EQ(utility->ResetWithDefaults(), S_OK);
}

TEST_F(DriverFixture, CoreFailuresReachTheCallerWithTheirCodeAndText) {
    ASSERT_EQ(open(), S_OK);
    auto operation = as<IIviDriverOperation>();
    // Each row takes both interfaces and uses one, so lambdas without captures fit a single
    // function pointer type.
    struct Row {
        HRESULT (*call)(IIviDriverOperation*, IIviDriverUtility*);
        HRESULT code;
        const char* text;
    };
    const Row rows[] = {
        {[](IIviDriverOperation* o, IIviDriverUtility*) { return o->put_InterchangeCheck(VARIANT_TRUE); },
         kInvalidValue, "ZeltoSwitch: Invalid value (true) for method InterchangeCheck, parameter val."},
        {[](IIviDriverOperation* o, IIviDriverUtility*) { return o->put_RecordCoercions(VARIANT_TRUE); },
         kInvalidValue, "ZeltoSwitch: Invalid value (true) for method RecordCoercions, parameter val."},
        {[](IIviDriverOperation* o, IIviDriverUtility*) { return o->put_Simulate(VARIANT_FALSE); },
         kSimulationFixed, "ZeltoSwitch: The simulation state cannot be changed."},
        {[](IIviDriverOperation*, IIviDriverUtility* u) { return u->LockObject(); }, kNotSupported,
         "ZeltoSwitch: Does not support this class-compliant feature: method "
         "ImpZeltoInherentCapabilityUtility::LockObject."},
    };
    auto utility = as<IIviDriverUtility>();
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(operation.p, utility.p), row.code);
        auto info = TakeErrorInfo();
        EXPECT_EQ(info.description, row.text);
        EXPECT_EQ(info.helpFile, "") << "core errors carry no help file";
    }
    // After the refused put_Simulate both views must still say simulated: the core's option
    // through get_Simulate and the framework's flag through IsSimulating.
    VARIANT_BOOL simulate = VARIANT_FALSE;
    EXPECT_EQ(operation->get_Simulate(&simulate), S_OK);
    EXPECT_EQ(simulate, VARIANT_TRUE);
    EXPECT_TRUE(driver->IsSimulating());
}

TEST_F(DriverFixture, OptionSettersChangeTheCoreAndThenTheFramework) {
    ASSERT_EQ(open(), S_OK);
    auto operation = as<IIviDriverOperation>();
    EXPECT_EQ(operation->put_Cache(VARIANT_FALSE), S_OK);
    VARIANT_BOOL value = VARIANT_TRUE;
    EXPECT_EQ(operation->get_Cache(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // get_Cache above reads the core's option, while this reads the framework's own flag; the
    // setter has to change both.
    EXPECT_FALSE(driver->IsCacheEnabled());
    EXPECT_EQ(operation->put_RangeCheck(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(driver->IsRangeCheckEnabled());
    EXPECT_EQ(operation->get_RangeCheck(&value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // A reset with defaults puts the core's options back; the framework's flags stay.
    EXPECT_EQ(as<IIviDriverUtility>()->ResetWithDefaults(), S_OK);
    EXPECT_EQ(operation->get_Cache(&value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    EXPECT_FALSE(driver->IsCacheEnabled());
    BSTR text = nullptr;
    EXPECT_EQ(operation->get_DriverSetup(&text), S_OK);
    // The caller's setup comes back without the InitializedFromIVI=true that is added for the
    // core.
    EXPECT_EQ(take(text), "slots=(1=mux)");
    EXPECT_EQ(operation->GetNextCoercionRecord(&text), S_OK);
    // With no coercion recorded the call still succeeds and returns an allocated empty string, so
    // the pointer is checked before take consumes it.
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(take(text), "");
}

TEST_F(DriverFixture, ErrorInfoIsSupportedByEveryInterfaceButItsOwn) {
    auto support = as<ISupportErrorInfo>();
    // S_FALSE is a success code as well, so these checks compare exact values; SUCCEEDED could not
    // tell the two answers apart.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ISupportErrorInfo::iid), S_FALSE);
    for (const IID& iid : {IIviDriver::iid, IIviDriverOperation::iid, IIviDriverUtility::iid,
                           IZeltoSwitch::iid, IIviSwtch::iid, IIviComponentIdentity::iid})
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(iid), S_OK);
}
