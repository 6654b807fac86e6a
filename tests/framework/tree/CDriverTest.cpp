/*
 * Exercises a driver, the root of a tree of nodes, through opening, failing, closing and release,
 * and checks what the driver and its channels answer at each stage. Every test gets a new
 * TestDriver that logs its hooks in calls, fails at the steps named in failAt and takes channel
 * names from names, so a test sets these fields, acts, and compares the log or the results.
 * Teardown drops the fixture's reference and compares the count of live nodes with the count at
 * the start. A test that releases the driver itself must therefore null the pointer, and one that
 * keeps a child must release it. Error texts are read back with TakeErrorInfo after the failing
 * call.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/config/MemoryConfigStore.h"
#include "framework/support/ErrorInfoReader.h"
#include "framework/support/TestDriver.h"

namespace {

using namespace fwtest;
using Calls = std::vector<std::string>;

// The top bit is set, so FAILED() is true. No other expectation here uses this code, so seeing it
// come back proves that the hook's own result was passed through unchanged.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x80041234u);
const std::string kResource = "TCPIP0::10.0.0.7::inst0::INSTR";

class CDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the driver exists. Only the difference matters in TearDown, so nodes
        // leaked by an earlier test do not fail this one.
        start = liveNodes;
        driver = CreateTestDriver();
        // Two names give three channels: the tree puts fixed0 in front of them, so ch1 has index 1
        // and ch2 index 2 in the tests below.
        driver->names["TestChannel"] = {"ch1", "ch2"};
    }
    void TearDown() override {
        // Null when the test has already given up the driver; a second Release would then touch a
        // deleted object. The release must come before the count, because the driver and its tree
        // are themselves live nodes.
        if (driver) driver->Release();
        EXPECT_EQ(liveNodes, start) << "nodes leaked";
    }
    HRESULT initialize(const std::string& options = "", bool idQuery = false, bool reset = false) {
        return driver->Initialize(&kResource, idQuery, reset, options);
    }
    // Gives an empty list both for a closed driver, where GetChildren is null, and for a class
    // without children, so tests that must tell these apart call GetChildren directly. The cast is
    // unchecked: pass only a class whose nodes are TestChannel objects.
    std::vector<std::string> childNames(const std::string& cls) {
        std::vector<std::string> out;
        if (auto* children = driver->GetChildren(cls))
            for (CNode* c : *children)
                out.push_back(static_cast<TestChannel*>(c)->PhysicalName());
        return out;
    }

    int start = 0;
    TestDriver* driver = nullptr;
};

TEST_F(CDriverTest, InitializeAndCloseRunTheHooksInOrder) {
    ASSERT_EQ(initialize("QueryInstrStatus=true", true, true), S_OK);
    // The driver's own OnInitialize comes before those of its children, the children follow in
    // index order, and Reset waits until the whole tree is up.
    EXPECT_EQ(driver->calls,
              (Calls{"InitializeIO", "ClearInstrumentStatus", "IdentifyInstrument", "OnInitialize",
                     "OnInitialize TestChannel[fixed0]", "OnInitialize TestChannel[ch1]",
                     "OnInitialize TestChannel[ch2]", "Reset"}));
    EXPECT_TRUE(driver->IsInitialized());
    EXPECT_EQ(childNames("TestChannel"), (std::vector<std::string>{"fixed0", "ch1", "ch2"}));
    ASSERT_NE(driver->GetChildren("TestPort"), nullptr); // a class without names has an empty array
    EXPECT_TRUE(driver->GetChildren("TestPort")->empty());
    auto* ch2 = static_cast<TestChannel*>((*driver->GetChildren("TestChannel"))[2]);
    EXPECT_EQ(ch2->Index(), 2);
    EXPECT_EQ(ch2->GetDriver(), driver);
    EXPECT_EQ(ch2->GetParent(), driver);

    // Empties the log so that the next comparison sees only what Close does.
    driver->calls.clear();
    ASSERT_EQ(driver->Close(), S_OK);
    // The IO is closed first, then the children are told in index order, and the driver's own
    // OnClose comes last, the reverse of opening, where the driver goes before its children.
    EXPECT_EQ(driver->calls, (Calls{"CloseIO", "OnClose TestChannel[fixed0]", "OnClose TestChannel[ch1]",
                                    "OnClose TestChannel[ch2]", "OnClose"}));
    EXPECT_FALSE(driver->IsInitialized());
    EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
}

TEST_F(CDriverTest, SecondInitializeAndSecondCloseAreRefusedAndChangeNothing) {
    ASSERT_EQ(initialize("Simulate=true"), S_OK);
    driver->calls.clear();
    // These options contradict the running session on purpose. Had they been applied before the
    // refusal, the simulate and cache flags checked below would have turned false.
    EXPECT_EQ(initialize("Simulate=false,Cache=false"), static_cast<HRESULT>(0x80047061u));
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_TRUE(driver->IsSimulating());
    EXPECT_TRUE(driver->IsCacheEnabled());
    EXPECT_EQ(childNames("TestChannel").size(), 3u);

    ASSERT_EQ(driver->Close(), S_OK);
    driver->calls.clear();
    EXPECT_EQ(driver->Close(), static_cast<HRESULT>(0x8004701Du));
    EXPECT_TRUE(driver->calls.empty());
    // A closed driver opens again with a new tree.
    driver->names["TestChannel"] = {"other"};
    // Changing the names between sessions shows that the children are built anew: ch1 and ch2 are
    // gone, while fixed0, which does not come from the list, returns.
    ASSERT_EQ(initialize(), S_OK);
    EXPECT_EQ(childNames("TestChannel"), (std::vector<std::string>{"fixed0", "other"}));
    driver->Close();
}

TEST_F(CDriverTest, ChildHeldAcrossCloseIsDetachedAndOutlivesTheDriver) {
    // The DriverSetup value contains an equals sign itself. Only the first one ends the option
    // name, which leaves Model=M7 as the value and M7 as the model.
    ASSERT_EQ(initialize("Simulate=true,DriverSetup=Model=M7"), S_OK);
    auto* held = static_cast<TestChannel*>((*driver->GetChildren("TestChannel"))[1]);
    // Close drops the tree's reference to each child, so without this one the pointer would dangle
    // in all the checks after it.
    held->AddRef();
    EXPECT_TRUE(held->IsInitialized());
    EXPECT_TRUE(held->IsSimulating());
    EXPECT_EQ(held->GetModel(), "M7");
    EXPECT_EQ(held->GetTraceSink(), driver->GetTraceSink());
    // Fetched while the driver is open, to be compared again after both Close and the driver's
    // release.
    auto share = driver->GetTreeShare();
    EXPECT_EQ(held->GetTreeShare(), share);

    ASSERT_EQ(driver->Close(), S_OK);
    // A detached child has no driver to ask, so it answers with false, an empty string or null.
    // Cache and range check read false here too, although both are on by default in an open
    // driver.
    EXPECT_FALSE(held->IsInitialized());
    EXPECT_EQ(held->GetDriver(), nullptr);
    EXPECT_FALSE(held->IsSimulating());
    EXPECT_FALSE(held->IsCacheEnabled());
    EXPECT_FALSE(held->IsRangeCheckEnabled());
    EXPECT_EQ(held->GetModel(), "");
    EXPECT_EQ(held->GetInitOption("simulate"), "");
    EXPECT_EQ(held->GetTraceSink(), nullptr);
    EXPECT_EQ(held->GetCoercionList(), nullptr);
    EXPECT_EQ(held->CurrentCallContext(), nullptr);

    driver->Release(); // the detached child holds no reference on its old driver
    // Keeps TearDown from releasing the driver a second time.
    driver = nullptr;
    EXPECT_EQ(held->GetTreeShare(), share); // still locks the tree's lock
    { std::lock_guard guard(held->GetTreeShare()->lock); }
    held->Release();
}

TEST_F(CDriverTest, DriverReleasedWithoutCloseEndsTheSessionAndFreesItsTree) {
    ASSERT_EQ(initialize("Simulate=true"), S_OK);
    EXPECT_EQ(liveNodes, start + 4); // the driver and its three channels
    auto* held = static_cast<TestChannel*>((*driver->GetChildren("TestChannel"))[1]);
    held->AddRef();
    driver->calls.clear();
    // The children's links to the driver are no references of its clients: this release is the last.
    CComObject<TestDriver>* last = static_cast<CComObject<TestDriver>*>(driver);
    driver = nullptr;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(last->Release(), 0u);
    // Of the four nodes counted above, the driver and two channels are gone. The held channel
    // survives on the client's reference alone.
    EXPECT_EQ(liveNodes, start + 1) << "only the channel a client holds is left";
    EXPECT_FALSE(held->IsInitialized());
    EXPECT_EQ(held->GetDriver(), nullptr);
    // Zero shows that the tree had already given up its own reference to the channel.
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(CDriverTest, ReleaseRunsTheStepsOfCloseEvenWhenClosingTheIoFails) {
    ASSERT_EQ(initialize(), S_OK);
    // Set only after the driver is open, so that the failure strikes during the release.
    driver->failAt["CloseIO"] = kFailure;
    driver->calls.clear();
    CComObject<TestDriver>* last = static_cast<CComObject<TestDriver>*>(driver);
    driver = nullptr;
    // The calls show the hooks of Close; the log goes with the driver, so it is read on the way out.
    std::vector<std::string> seen;
    // Runs inside Release while the object still exists, and copies the log out; reading
    // last->calls after Release would touch freed memory. The lambda captures locals by reference,
    // which holds because they outlive that call.
    last->onFinalRelease = [&] { seen = last->calls; };
    EXPECT_EQ(last->Release(), 0u);
    EXPECT_EQ(seen, (Calls{"CloseIO", "OnClose TestChannel[fixed0]", "OnClose TestChannel[ch1]",
                           "OnClose TestChannel[ch2]", "OnClose", "FinalRelease"}));
}

// Failures at each step: what is undone and which hooks ran.
TEST_F(CDriverTest, FailuresUndoWhatTheirStepNeeds) {
    // closesIo tells whether the IO was already open when the step failed. It is false only for
    // InitializeIO, since a connection that never opened must not be closed.
    struct Case {
        const char* failing;
        bool closesIo;
    };
    const Case cases[] = {
        {"InitializeIO", false},
        {"IdentifyInstrument", true},
        {"OnInitialize", true},
        {"OnInitialize TestChannel[ch2]", true},
        {"GetRepCapPhysicalNames TestChannel", true},
        {"Reset", true},
    };
    // One driver serves all rows, so each row also proves that the failure before it left the
    // driver closed: otherwise Initialize would answer 0x80047061, as it does for a second call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        driver->calls.clear();
        // Assigning the whole map drops the previous row's entry, so exactly one step is set to
        // fail.
        driver->failAt = {{c.failing, kFailure}};
        // Failing names are switched on by class, apart from failAt. The list is emptied at the
        // end of the row, or the Reset row would stop at the names and never reach its own step.
        if (std::string(c.failing).starts_with("GetRepCap")) driver->failNamesOf = {"TestChannel"};
        HRESULT hr = initialize("", false, true);
        EXPECT_TRUE(FAILED(hr));
        if (std::string(c.failing) == "Reset") {
            EXPECT_EQ(hr, static_cast<HRESULT>(0x8004705Fu)); // reset failure has its own message
        } else {
            EXPECT_EQ(hr, kFailure);
        }
        EXPECT_FALSE(driver->IsInitialized());
        // CloseIO has to be the very last call. No OnClose hook may follow it here, unlike in a
        // regular Close, where those hooks run after it.
        EXPECT_EQ(driver->calls.back() == "CloseIO", c.closesIo);
        EXPECT_EQ(driver->GetChildren("TestChannel"), nullptr);
        EXPECT_EQ(driver->CacheSize(), 0u);
        driver->failNamesOf.clear();
    }
    driver->failAt.clear();
    // With no failure set, the same object must still open normally after all the failed attempts.
    ASSERT_EQ(initialize(), S_OK);
    driver->Close();
}

TEST_F(CDriverTest, CreatorWithoutObjectEndsTheBuildWithOutOfMemoryAndLeaksNothing) {
    // Makes the creator return no object. The leak named in the test's title is checked by
    // TearDown, which expects the node count to be back at its start.
    driver->failCreate = true;
    EXPECT_EQ(initialize(), static_cast<HRESULT>(0x8007000Eu));
    EXPECT_FALSE(driver->IsInitialized());
}

TEST_F(CDriverTest, IdQueryFailsOnlyForAnUnsupportedModel) {
    driver->supported = false;
    // Without idQuery an unsupported model does not matter and the driver opens. Only the second
    // call, which asks for the query, is refused.
    EXPECT_EQ(initialize("", false), S_OK);
    driver->Close();
    EXPECT_EQ(initialize("DriverSetup=Model=X9", true), static_cast<HRESULT>(0x8004705Eu));
    EXPECT_FALSE(driver->IsInitialized());
}

TEST_F(CDriverTest, NullResourceNameAndUnsupportedInterchangeCheck) {
    EXPECT_EQ(driver->Initialize(nullptr, false, false, ""), static_cast<HRESULT>(0x80047010u));
    EXPECT_EQ(initialize("InterchangeCheck=true"), static_cast<HRESULT>(0x8004704Cu));
    // Both refusals come before the first hook, so no IO was opened and there is nothing to undo.
    EXPECT_TRUE(driver->calls.empty());
    EXPECT_FALSE(driver->IsInitialized());
}

TEST_F(CDriverTest, OptionSettersAndTheirRefusals) {
    ASSERT_EQ(initialize("Simulate=true"), S_OK);
    // A session opened with Simulate=true cannot leave simulation, and the refused setter must
    // leave the flag as it was. A session opened without it may switch both ways, as the end of
    // this test shows.
    EXPECT_EQ(driver->put_Simulate(false), static_cast<HRESULT>(0x80047062u));
    EXPECT_TRUE(driver->IsSimulating());
    EXPECT_EQ(driver->put_InterchangeCheck(true), static_cast<HRESULT>(0x80047013u));
    EXPECT_FALSE(driver->IsInterchangeCheckEnabled());
    EXPECT_EQ(driver->put_RecordCoercions(true), S_OK);
    EXPECT_EQ(driver->GetNextCoercionRecord(), "");
    EXPECT_EQ(driver->put_RangeCheck(false), S_OK);
    // Puts back the values from Initialize, not the last ones set: range check returns to true and
    // coercion recording to false.
    EXPECT_EQ(driver->RestoreInitialOptions(), S_OK);
    EXPECT_TRUE(driver->IsRangeCheckEnabled());
    EXPECT_FALSE(driver->IsRecordCoercionsEnabled());
    driver->Close();
    // Simulation may be switched on after a session that did not simulate.
    ASSERT_EQ(initialize(), S_OK);
    EXPECT_EQ(driver->put_Simulate(true), S_OK);
    EXPECT_EQ(driver->put_Simulate(false), S_OK);
    driver->Close();
}

TEST_F(CDriverTest, CacheInvalidationReachesEveryNodeAndCloseEmptiesTheDriverCache) {
    ASSERT_EQ(initialize(), S_OK);
    auto* ch = (*driver->GetChildren("TestChannel"))[0];
    driver->GetCacheEntry<std::int32_t>("IZ.NumberOfRows")->SetValue(4);
    ch->GetCacheEntry<double>("IZ.Bandwidth")->SetValue(1e9);
    ch->GetCacheEntry<std::u16string>("IZ.Name")->SetValue(u"x");
    // One call on the driver must reach the whole tree; the channel's entry is checked below along
    // with the driver's own.
    ASSERT_EQ(driver->put_Cache(false), S_OK);
    std::int32_t rows = 0;
    double bw = 0;
    EXPECT_FALSE(driver->GetCacheEntry<std::int32_t>("IZ.NumberOfRows")->GetValue(rows));
    EXPECT_FALSE(ch->GetCacheEntry<double>("IZ.Bandwidth")->GetValue(bw));
    // Stored again so that the key holds a 32-bit integer when the next line asks for it as a
    // double.
    driver->GetCacheEntry<std::int32_t>("IZ.NumberOfRows")->SetValue(4);
    // A key used with another type gets a fresh entry instead of misreading the old one.
    EXPECT_FALSE(driver->GetCacheEntry<double>("IZ.NumberOfRows")->GetValue(bw));
    driver->Close();
    EXPECT_EQ(driver->CacheSize(), 0u);
}

TEST_F(CDriverTest, ModelChecksAreFalseBeforeInitialize) {
    for (bool initialized : {false, true}) {
        if (initialized) {
            ASSERT_EQ(initialize("DriverSetup=Model=M7"), S_OK);
        }
        // One line covers both passes: the expected answer is false before Initialize and true
        // after it.
        EXPECT_EQ(driver->IsModel("M7"), initialized);
        EXPECT_FALSE(driver->IsModel("M8"));
        EXPECT_FALSE(driver->IsModelSupported()); // the test driver's family table is empty
        EXPECT_FALSE(driver->IsModelInFamily("F"));
    }
    driver->Close();
}

} // namespace

namespace {

TEST_F(CDriverTest, InherentGettersAnswerFromStringsAndFlagsAndRefuseNullOutputs) {
    driver->vendor = "Zelto";
    driver->revision = "4.3";
    // These two values must not show up below. While simulating, the manufacturer is answered from
    // vendor, and the firmware revision is "Sim" followed by revision, here Sim4.3.
    driver->instrumentManufacturer = "Maker";
    driver->instrumentFirmwareRevision = "1.0";
    // DriverSetup takes the rest of the string, commas included, so Trace=false becomes part of
    // its text and is not read as an option. That is why other options must stand before it.
    ASSERT_EQ(initialize("Simulate=true, DriverSetup=Model=M1, Trace=false"), S_OK);
    using Getter = std::function<HRESULT(CDriver&, BSTR*)>;
    struct Case {
        Getter get;
        const char* method;
        const char* value;
    };
    const Case cases[] = {
        {[](CDriver& d, BSTR* v) { return d.get_Identifier(v); }, "get_Identifier", "TestDriver"},
        {[](CDriver& d, BSTR* v) { return d.get_InstrumentModel(v); }, "get_InstrumentModel", "M1"},
        {[](CDriver& d, BSTR* v) { return d.get_InstrumentManufacturer(v); }, "get_InstrumentManufacturer",
         "Zelto"}, // the vendor while simulating
        {[](CDriver& d, BSTR* v) { return d.get_InstrumentFirmwareRevision(v); },
         "get_InstrumentFirmwareRevision", "Sim4.3"},
        {[](CDriver& d, BSTR* v) { return d.get_IoResourceDescriptor(v); }, "get_IoResourceDescriptor",
         "TCPIP0::10.0.0.7::inst0::INSTR"},
        {[](CDriver& d, BSTR* v) { return d.get_DriverSetup(v); }, "get_DriverSetup",
         "Model=M1, Trace=false"},
        {[](CDriver& d, BSTR* v) { return d.get_LogicalName(v); }, "get_LogicalName", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The getter hands over a string that the caller owns and must free with SysFreeString.
        BSTR text = nullptr;
        ASSERT_EQ(c.get(*driver, &text), S_OK);
        EXPECT_EQ(bstrToUtf8(text), c.value);
        SysFreeString(text);
        EXPECT_EQ(c.get(*driver, nullptr), static_cast<HRESULT>(0x80047058u));
    }
    // Starts at the opposite of the expected answer, so the check passes only if the getter really
    // writes it.
    VARIANT_BOOL simulate = VARIANT_FALSE;
    EXPECT_EQ(driver->get_Simulate(&simulate), S_OK);
    EXPECT_EQ(simulate, VARIANT_TRUE);
    SHORT result = 5;
    BSTR message = nullptr;
    EXPECT_EQ(driver->SelfTest(&result, &message), S_OK);
    EXPECT_EQ(bstrToUtf8(message), "Selftest passed");
    SysFreeString(message);
    EXPECT_EQ(driver->LockObject(), static_cast<HRESULT>(0x80047011u));
    driver->Close();
    BSTR setup = nullptr;
    EXPECT_EQ(driver->get_DriverSetup(&setup), S_OK); // Close empties the DriverSetup text
    // SysStringLen gives 0 for a null BSTR as well as for an empty one, so either form is accepted
    // here.
    EXPECT_EQ(SysStringLen(setup), 0u);
    SysFreeString(setup);
}

} // namespace

namespace {

TEST_F(CDriverTest, EnumFormatterUsesTheRegistryAndReportsWhatItCannotConvert) {
    ASSERT_EQ(initialize(), S_OK);
    std::string command;
    std::int32_t value = 0;
    // VARIANT_BOOL true is -1 in COM but is sent as "1". In the other direction the enum name is
    // matched without regard to case and blanks around the response are ignored.
    EXPECT_EQ(driver->EnumValueToCommand("VARIANT_BOOL", -1, command), S_OK);
    EXPECT_EQ(command, "1");
    EXPECT_EQ(driver->EnumCommandToValue("variant_bool", " 0 ", value), S_OK);
    EXPECT_EQ(value, 0);
    // Both commands, "0" and "1", are one character long. An enum missing from the registry gives
    // 0 here, while converting with it is an error.
    EXPECT_EQ(driver->EnumLongestCommand("VARIANT_BOOL"), 1);
    EXPECT_EQ(driver->EnumLongestCommand("ScanMode"), 0);
    struct Case {
        std::function<HRESULT()> call;
        HRESULT hr;
        const char* description;
    };
    const Case cases[] = {
        {[&] { return driver->EnumValueToCommand("VARIANT_BOOL", 7, command); },
         static_cast<HRESULT>(0x80047010u),
         "ZeltoSwitch: Invalid value '7' for method '', parameter 'nVal'."},
        {[&] { return driver->EnumCommandToValue("VARIANT_BOOL", "true", value); },
         static_cast<HRESULT>(0x80047059u),
         "ZeltoSwitch: Unexpected response from the instrument.\r\nUnexpected value 'true' for enum "
         "'VARIANT_BOOL'."},
        {[&] { return driver->EnumValueToCommand("ScanMode", 1, command); },
         static_cast<HRESULT>(0x80047000u),
         "ZeltoSwitch: Unrecoverable failure.\r\nUnrecognized enum name 'ScanMode'."},
    };
    // The description is taken right after each call, before the next failing call can replace it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.hr);
        EXPECT_EQ(TakeErrorInfo().description, c.description);
    }
    std::int16_t b = 0;
    EXPECT_TRUE(driver->CommandToBool("1", b));
    // The boolean comes back in COM form, where true is -1 and not 1.
    EXPECT_EQ(b, -1);
    EXPECT_EQ(driver->PollInstrumentErrors(), S_OK);
    driver->Close();
}

} // namespace

namespace {

TEST_F(CDriverTest, ChildPathShowsTheMappedNameAndIsKeptOnceBuilt) {
    auto store = std::make_shared<MemoryConfigStore>();
    auto session = std::make_shared<MemoryDriverSession>();
    session->name = "S";
    auto mapped = std::make_shared<MemoryVirtualName>();
    mapped->name = "ch1";
    // The part before the double exclamation mark names the class and the rest is the physical
    // name. The single mark inside 102!R1 does not split it further, which gives the path
    // TestChannel[102!R1].
    mapped->mapTo = "TestChannel!!102!R1";
    session->virtualNames = {mapped};
    store->sessions = {session};
    // Must be set before Initialize, which is given the session name S instead of a resource and
    // finds the mapping through this store.
    driver->store = store;
    const std::string session_ = "S";
    ASSERT_EQ(driver->Initialize(&session_, false, false, ""), S_OK);
    auto* children = driver->GetChildren("TestChannel");
    ASSERT_NE(children, nullptr);
    CNode* ch1 = (*children)[1];
    CNode* ch2 = (*children)[2];
    EXPECT_EQ(ch1->GetPath(), "TestChannel[102!R1]");
    // No virtual name maps ch2, so its path falls back to its own physical name.
    EXPECT_EQ(ch2->GetPath(), "TestChannel[ch2]");
    // The path of ch1 has to be read once before this change; otherwise the check after the reload
    // would not show that the first result is kept.
    mapped->mapTo = "elsewhere";
    driver->LoadVirtualNames(*session);
    EXPECT_EQ(ch1->GetPath(), "TestChannel[102!R1]"); // built once, kept
    driver->Close();
}

TEST_F(CDriverTest, InvalidValueReportsWriteEachTypeAsItIs) {
    struct Case {
        std::function<HRESULT()> report;
        const char* value;
    };
    // The 8-bit value must print as a number, not as a character. The float is widened to double
    // and printed with 15 significant digits, so 0.1f shows its rounding error while the double
    // 0.1 prints as 0.1. The driver is not opened in this test: reporting needs no session.
    const Case cases[] = {
        {[&] { return driver->ReportInvalidValue("M", "P", std::uint8_t{255}); }, "255"},
        {[&] { return driver->ReportInvalidValue("M", "P", std::int16_t{-1}); }, "-1"},
        {[&] { return driver->ReportInvalidValue("M", "P", 0.1); }, "0.1"},
        {[&] { return driver->ReportInvalidValue("M", "P", 0.1f); }, "0.100000001490116"},
        {[&] { return driver->ReportInvalidValue("M", "P", std::string("text")); }, "text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.report(), static_cast<HRESULT>(0x80047010u));
        EXPECT_EQ(TakeErrorInfo().description,
                  std::string("ZeltoSwitch: Invalid value '") + c.value + "' for method 'M', parameter 'P'.");
    }
    EXPECT_EQ(driver->ReportIoError(), static_cast<HRESULT>(0x800440FDu));
    // Nothing stands between the colon and the full stop because there is no IO error text to
    // insert.
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: IO error: .");
}

} // namespace

namespace {

TEST_F(CDriverTest, DriverObjectSaysItSetsErrorInformationAndHasNoClassInformation) {
    // The smart pointers drop their references when the test body ends, before TearDown counts the
    // nodes; a raw pointer left unreleased would show up there as a leak.
    CComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(driver->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(makeGuid("0A000000-0000-0000-0000-000000000002")), S_OK);
    CComPtr<IProvideClassInfo> classInfo;
    ASSERT_EQ(driver->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&classInfo)), S_OK);
    // A deliberately bad pointer that is never followed. It shows that GetClassInfo sets its
    // output to null even though it fails.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(classInfo->GetClassInfo(&info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    // COM requires that asking any interface of an object for IUnknown gives the same pointer,
    // since clients compare these to tell whether two interfaces belong to one object.
    CComPtr<IUnknown> a, b;
    ASSERT_EQ(support->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(classInfo->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a.p, b.p); // one identity
}

} // namespace
