/*
 * Checks how message ids turn into COM errors: a report returns an HRESULT and leaves error info
 * with a description, an interface id and help data, which the tests take and compare. The fixture
 * puts one method key on a call stack and hands that stack to the reporter, so reports can name
 * the running method and its interface. The tests walk the whole message table, then pin special
 * rows, ids without text, raw results and the methods that fill in their own inserts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/errors/CZeltoSwitchErrorReporter.h"
#include "framework/errors/MessageTable.h"
#include "framework/frame/CMethodKey.h"
#include "framework/support/ErrorInfoReader.h"
#include "framework/tree/TreeShare.h"
#include "platform/MessageInserts.h"

namespace {

using namespace framework;
using fwtest::TakeErrorInfo;

constexpr CLSID kClsid = makeGuid("11111111-2222-3333-4444-555555555555");
constexpr IID kIid = makeGuid("66666666-7777-8888-9999-AAAAAAAAAAAA");

class ErrorReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stack is given the address of the key, so the key must stay alive and in place while
        // it is on the stack. The pending error belongs to the thread and could be left over from
        // an earlier test, so it is cleared as well.
        calls.Push(&key);
        SetErrorInfo(0, nullptr);
    }
    // The order of these members matters: the stack is built on the lock and the reporter on the
    // stack, and members are constructed in the order they are declared.
    framework::TreeLock treeLock;
    CallContextStack calls{treeLock};
    CMethodKey key{kIid, "IZeltoSwitchScan", "get_NumberOfColumns"};
    CZeltoSwitchErrorReporter reporter{kClsid, &calls};
};

// Every id of the table: its HRESULT, its text with the inserts in place, the interface of the
// running call, and the help file only where the id has a help context.
TEST_F(ErrorReporterTest, EveryMessageIdReportsItsCodeTextAndHelp) {
    const std::vector<std::string> inserts = {"one", "two", "three"};
    std::size_t count = 0;
    for (const MessageEntry& m : messageTable()) {
        SCOPED_TRACE(m.id);
        ++count;
        HRESULT hr = reporter.ReportErrorV(m.id, inserts);
        // A row may hold 0 as its code. The report then returns DISP_E_EXCEPTION, so that the
        // caller does not take a reported error for S_OK.
        EXPECT_EQ(hr, m.hr == 0 ? DISP_E_EXCEPTION : m.hr);
        auto seen = TakeErrorInfo();
        ASSERT_TRUE(seen.present);
        // The expected text comes from the same expansion function, so this checks that the
        // reporter picks the right row and passes the inserts on. The expansion rules have their
        // own tests.
        EXPECT_EQ(seen.description, expandMessageInserts(m.text, inserts));
        EXPECT_TRUE(seen.description.starts_with("ZeltoSwitch: "));
        EXPECT_EQ(seen.guid, kIid);
        const bool help = m.id >= 119;
        EXPECT_EQ(seen.helpContext, help ? 600u : 0u);
        EXPECT_EQ(seen.helpFile, help ? "ZeltoSwitch.chm" : "");
    }
    // A fixed count makes an added or dropped row show up here, which the loop alone would not
    // notice.
    EXPECT_EQ(count, 142u);
}

TEST_F(ErrorReporterTest, SpecialCasesOfTheTable) {
    struct Case {
        int id;
        std::string extra;
        std::vector<std::string> inserts;
        HRESULT hr;
        std::string description;
    };
    // Ids 40 and 143 carry codes without the failure bit: SUCCEEDED() is true for them, yet error
    // info is still set. Id 2 shows the extra text joined after a line break. In id 51 the text
    // has "%s", which is no numbered insert, so "x" is dropped and a bare "s" remains.
    const Case cases[] = {
        {22,
         "",
         {"get_Cache", "val"},
         static_cast<HRESULT>(0x80047058u),
         "ZeltoSwitch: Null pointer passed for method 'get_Cache', parameter 'val'."},
        {2,
         "Software module could not be loaded from the IVI Configuration Store.",
         {},
         static_cast<HRESULT>(0x80047000u),
         "ZeltoSwitch: Unrecoverable failure.\r\nSoftware module could not be loaded from the IVI "
         "Configuration "
         "Store."},
        {40,
         "",
         {},
         static_cast<HRESULT>(0x00047068u),
         "ZeltoSwitch: Error query is not supported by this instrument."},
        {143,
         "",
         {},
         static_cast<HRESULT>(0x00042002u),
         "ZeltoSwitch: The implicit connection exists between the channels."},
        {1, "", {}, DISP_E_EXCEPTION, "ZeltoSwitch: Success."},
        {51, "", {"x"}, static_cast<HRESULT>(0x80044000u), "ZeltoSwitch: An internal error has occurred: s."},
        {49,
         "",
         {"Scan mode", "None"},
         static_cast<HRESULT>(0x80044100u),
         "ZeltoSwitch: The instrument's configuration for Scan mode has the value None - there is no class "
         "compliant representation for it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reporter.ReportErrorExV(c.id, c.extra, c.inserts), c.hr);
        auto seen = TakeErrorInfo();
        ASSERT_TRUE(seen.present);
        EXPECT_EQ(seen.description, c.description);
    }
}

TEST_F(ErrorReporterTest, AnIdWithoutTextNamesItselfAndCarriesNoInterface) {
    for (int id : {44, 200, 0}) {
        EXPECT_EQ(reporter.ReportError(id), DISP_E_EXCEPTION);
        auto seen = TakeErrorInfo();
        ASSERT_TRUE(seen.present);
        // Just the beginning is compared, up to the opening quote of the reason; the wording of
        // the reason is left open.
        EXPECT_TRUE(seen.description.starts_with("Internal Error: Unable to retrieve and format error "
                                                 "message from message table.\nResource ID = " +
                                                 std::to_string(id) + "\nLanguage ID = 0\nReason = '"))
            << seen.description;
        // The fixture's key is still on the stack, yet this fallback must not carry its interface.
        EXPECT_EQ(seen.guid, GUID_NULL);
        EXPECT_EQ(seen.helpFile, "");
    }
}

TEST_F(ErrorReporterTest, RawPathAndCallsOutsideAnyMethod) {
    // The raw path passes the given code and text through unchanged and adds neither interface nor
    // help file, although a call is running.
    EXPECT_EQ(reporter.ReportHResult(static_cast<HRESULT>(0x80044000u), "ZeltoSwitch: core said no"),
              static_cast<HRESULT>(0x80044000u));
    auto seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, "ZeltoSwitch: core said no");
    EXPECT_EQ(seen.guid, GUID_NULL);
    EXPECT_EQ(seen.helpFile, "");
    // Zero would read as success, so it is replaced in the same way as a zero code in the table.
    EXPECT_EQ(reporter.ReportHResult(0, "nothing"), DISP_E_EXCEPTION);

    // Without the fixture's key the stack is empty. The report must still work: the method name
    // becomes an empty insert and the interface GUID_NULL.
    calls.Pop();
    EXPECT_EQ(reporter.ReportMethodNotSupportedInCall(), static_cast<HRESULT>(0x80047011u));
    seen = TakeErrorInfo();
    EXPECT_EQ(seen.description, "ZeltoSwitch: Does not support this class-compliant feature: method ''.");
    EXPECT_EQ(seen.guid, GUID_NULL);
}

TEST_F(ErrorReporterTest, PerErrorMethodsFillTheirInserts) {
    using Report = std::function<HRESULT(CZeltoSwitchErrorReporter&)>;
    // Holding each call as a function lets one loop cover methods with quite different parameters.
    struct Case {
        Report report;
        HRESULT hr;
        const char* description;
    };
    // The methods ending in InCall, like the one for null pointers, take the method name from the
    // call stack, accessor prefix included, while the others are given "M". Values are turned into
    // text by type and format: true becomes "True", 0.5 with "%.2f" becomes "0.50", and UTF-16
    // text is converted. A trailing extra text is added after a line break.
    const Case cases[] = {
        {[](auto& r) { return r.ReportNullPointerInCall("val"); }, static_cast<HRESULT>(0x80047058u),
         "ZeltoSwitch: Null pointer passed for method 'get_NumberOfColumns', parameter 'val'."},
        {[](auto& r) { return r.ReportInvalidValueInCall("Count", 17L, "%d"); },
         static_cast<HRESULT>(0x80047010u),
         "ZeltoSwitch: Invalid value '17' for method 'get_NumberOfColumns', parameter 'Count'."},
        {[](auto& r) { return r.ReportInvalidValue("M", "P", true); }, static_cast<HRESULT>(0x80047010u),
         "ZeltoSwitch: Invalid value 'True' for method 'M', parameter 'P'."},
        {[](auto& r) { return r.ReportInvalidValue("M", "P", 0.5, "%.2f", "why"); },
         static_cast<HRESULT>(0x80047010u),
         "ZeltoSwitch: Invalid value '0.50' for method 'M', parameter 'P'.\r\nwhy"},
        {[](auto& r) { return r.ReportInvalidValue("M", "P", std::u16string(u"wide")); },
         static_cast<HRESULT>(0x80047010u),
         "ZeltoSwitch: Invalid value 'wide' for method 'M', parameter 'P'."},
        {[](auto& r) { return r.ReportEnumValueNotSupportedInCall("PXIStar", "Input"); },
         static_cast<HRESULT>(0x80047013u),
         "ZeltoSwitch: Does not support this class-compliant feature: Enumeration value 'PXIStar' passed as "
         "the "
         "value for parameter 'Input' in method 'get_NumberOfColumns'."},
        {[](auto& r) { return r.ReportInvalidRange("1-9", "Channel"); }, static_cast<HRESULT>(0x80047064u),
         "ZeltoSwitch: The range '1-9' is not valid for the repeated capability 'Channel'."},
        {[](auto& r) { return r.ReportNoClassCompliantValue("Can Connect", "Wire mode mismatch"); },
         static_cast<HRESULT>(0x80044100u),
         "ZeltoSwitch: The instrument's configuration for Can Connect has the value Wire mode mismatch - "
         "there is "
         "no class compliant representation for it."},
        {[](auto& r) { return r.ReportNoPathFound(); }, static_cast<HRESULT>(0x80042011u),
         "ZeltoSwitch: No path was found between the two channels."},
        {[](auto& r) { return r.ReportPropertyNotSupportedInCall("more"); },
         static_cast<HRESULT>(0x80047012u),
         "ZeltoSwitch: Does not support this class-compliant feature: property "
         "'get_NumberOfColumns'.\r\nmore"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.report(reporter), c.hr);
        EXPECT_EQ(TakeErrorInfo().description, c.description);
    }
}

TEST_F(ErrorReporterTest, IoErrorTakesThePendingDescription) {
    // No error is pending here, so the insert is empty and the text ends in ": .".
    EXPECT_EQ(reporter.ReportIOError(), static_cast<HRESULT>(0x800440FDu));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: IO error: .");
    // This error is left pending on purpose of the next call, which must pick up its description
    // as the insert; taking the error info in between would leave that insert empty.
    reporter.ReportHResult(E_FAIL, "socket closed");
    EXPECT_EQ(reporter.ReportIOTimeoutError(), static_cast<HRESULT>(0x800440FEu));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: IO timeout error: socket closed.");
}

} // namespace
