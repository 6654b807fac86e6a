/*
 * Runs a test driver with tracing on and compares the XML file it leaves, and the records a
 * listener received, with the expected text. Each fixture test works in a folder of its own: open
 * starts a session that traces to run.xml there, the driver's COM methods add records, CloseMethod
 * ends the document, and file reads it back with the varying values masked. Sessions have to end
 * through CloseMethod for the document to be complete, since Close alone leaves the trace open.
 * Other tests cover full disks, files that cannot be made, and the path and escape helpers on
 * their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "framework/support/ErrorInfoReader.h"
#include "framework/support/ParsedTrace.h"
#include "framework/support/TestDriver.h"
#include "framework/trace/CTraceSink.h"
#include "support/FileSizeLimit.h"
#include "support/FreshProcess.h"
#include "support/SmallTmpfs.h"

namespace {

using namespace fwtest;
namespace fs = std::filesystem;

const std::string kResource = "R";

// Checks the process id and the kind of each event as it arrives, so every test that traces
// through the fixture verifies them without a line of its own.
struct RecordingListener : ITraceListener {
    std::vector<std::string> records;
    std::vector<std::string> identifiers;
    void OnTraceEvent(std::uint32_t processId, const std::string& identifier, std::int32_t kind,
                      const std::string& record) override {
        EXPECT_NE(processId, 0u);
        EXPECT_EQ(kind, 1);
        identifiers.push_back(identifier);
        records.push_back(record);
    }
};

// Hands out the same listener at each search, so the records of all sessions in a test gather in
// one list, read through finder->listener.
struct OneListener : ITraceListenerFinder {
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    HRESULT FindListeners(std::vector<std::shared_ptr<ITraceListener>>& found) override {
        found.push_back(listener);
        return S_OK;
    }
};

// Times, threads and counters differ from run to run.
std::string masked(std::string text) {
    // Only the values are replaced, so attribute names and their order are still compared:
    // Thread="12" becomes Thread="*".
    static const std::regex varying("(StartTime|Thread|Timestamp|ExecutionTime)=\"[^\"]*\"");
    return std::regex_replace(text, varying, "$1=\"*\"");
}

// Masked text of one top-level get_NumberOfRows call; the 4 is the driver's default for rows. The
// leading tab is the indentation below the root. The listener gets its record without that tab,
// which is why the tests compare with substr(1).
const char* const kRowsCall =
    "\t<Method Name=\"get_NumberOfRows\" Interface=\"IZeltoSwitchScan\" StartTime=\"*\" "
    "Thread=\"*\" Timestamp=\"*\">\r\n"
    "\t\t<Parameter Name=\"val\" Direction=\"Out\" Value=\"4\" DataType=\"Int32\"/>\r\n"
    "\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
    "\t\t<Execution ExecutionTime=\"*\"/>\r\n"
    "\t</Method>\r\n";
// The call that ends the trace is itself traced, so this is the last record before the root's end
// tag, unless the size limit stopped tracing earlier.
const char* const kCloseCall =
    "\t<Method Name=\"Close\" Interface=\"IIviDriver\" StartTime=\"*\" Thread=\"*\" "
    "Timestamp=\"*\">\r\n"
    "\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
    "\t\t<Execution ExecutionTime=\"*\"/>\r\n"
    "\t</Method>\r\n";

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs that run side by side apart.
        // Anything an earlier process with the same id left there is removed first.
        folder =
            fs::temp_directory_path() / ("fwtrace-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        driver = CreateTestDriver();
        // Replaces the folder in which the sink looks for a stylesheet, so that a trace.xslt on
        // the machine cannot change the expected text.
        driver->traceFolder = folder.string();
        driver->names["TestChannel"] = {"ch1"};
        finder = std::make_shared<OneListener>();
        // Set before any session starts, so that the events of the first one already reach the
        // test's listener.
        driver->GetTraceSink()->SetListenerFinder(finder);
    }
    void TearDown() override {
        // A test can end with its session open, for instance after a failed ASSERT, so the session
        // is closed before the reference from CreateTestDriver is given up.
        if (driver->IsInitialized()) driver->Close();
        driver->Release();
        fs::remove_all(folder);
    }
    // The setup text is appended as it stands, so it must be empty or begin with a comma, as in ",
    // TraceSizeMax=0". An option repeated in it, such as a second TraceName, takes effect over the
    // one given here.
    HRESULT open(const std::string& setup) {
        return driver->Initialize(&kResource, false, false,
                                  "DriverSetup=Trace=true, TraceName=" + (folder / "run").string() + setup);
    }
    // Reads in binary so that each \r\n is compared as written. A missing file gives an empty
    // string, which then fails in the caller's comparison.
    std::string file() {
        std::ifstream in(folder / "run.xml", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return masked(all.str());
    }

    fs::path folder;
    TestDriver* driver = nullptr;
    std::shared_ptr<OneListener> finder;
};

TEST_F(TraceFileTest, CallsAreWrittenInOrderAndCloseEndsTheFile) {
    ASSERT_EQ(open(""), S_OK);
    LONG rows = 0;
    ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
    ASSERT_EQ(driver->CloseMethod(), S_OK);
    EXPECT_EQ(file(), std::string("<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n") + kRowsCall + kCloseCall +
                          "</TraceRecords>\r\n");
    EXPECT_EQ(driver->GetTraceSink()->GetState(), CTraceSink::Closed);
    // The listener had each top-level call, from its "<" to its end.
    ASSERT_EQ(finder->listener->records.size(), 2u);
    EXPECT_EQ(masked(finder->listener->records[0]), std::string(kRowsCall).substr(1));
    EXPECT_EQ(finder->listener->identifiers[0], "TestDriver");
}

// A child of fork() that ends by exit() writes nothing of the parent's trace: the file holds each
// of the parent's calls once and parses as one document.
TEST_F(TraceFileTest, ChildrenThatExitLeaveTheParentsTraceWhole) {
    constexpr int kRounds = 5;
    ASSERT_EQ(open(""), S_OK);
    for (int round = 0; round < kRounds; ++round) {
        LONG rows = 0;
        ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        // The child holds a copy of the open sink when it exits. Forking after each call tests
        // this with a growing number of records already in the file; an end tag or a repeated
        // record from any child would show below.
        const int status = testsupport::statusOfForkedChild(
            []() -> int { testsupport::exitChildWithItsStatics(0); }, std::chrono::seconds(20));
        ASSERT_EQ(status, 0) << "round " << round;
    }
    ASSERT_EQ(driver->CloseMethod(), S_OK);
    const std::string text = file();
    const ParsedTrace trace = parsed(text);
    ASSERT_EQ(trace.error, "") << text;
    EXPECT_EQ(trace.roots, 1) << text;
    // One letter stands for each record, M for a method: five rounds and the Close give MMMMMM.
    EXPECT_EQ(trace.records, std::string(kRounds + 1, 'M')) << text;
    // Searching from position 1 skips the file's own opening, so a hit would be a second one.
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << text;
}

TEST_F(TraceFileTest, ResetRequestedByInitializeIsTheFirstRecord) {
    // The third argument, false in open, asks for the reset. Initialize leaves no record of its
    // own, but the Reset it makes does.
    ASSERT_EQ(driver->Initialize(&kResource, false, true,
                                 "DriverSetup=Trace=true, TraceName=" + (folder / "run").string()),
              S_OK);
    ASSERT_EQ(driver->CloseMethod(), S_OK);
    const std::string reset =
        "\t<Method Name=\"Reset\" Interface=\"IIviDriverUtility\" StartTime=\"*\" Thread=\"*\" "
        "Timestamp=\"*\">\r\n"
        "\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
        "\t\t<Execution ExecutionTime=\"*\"/>\r\n"
        "\t</Method>\r\n";
    EXPECT_EQ(file(),
              "<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n" + reset + kCloseCall + "</TraceRecords>\r\n");
    ASSERT_EQ(finder->listener->records.size(), 2u);
    EXPECT_EQ(masked(finder->listener->records[0]), reset.substr(1));
}

TEST_F(TraceFileTest, CloseRightAfterInitializeHoldsOnlyTheClose) {
    ASSERT_EQ(open(""), S_OK);
    ASSERT_EQ(driver->CloseMethod(), S_OK);
    EXPECT_EQ(file(), std::string("<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n") + kCloseCall +
                          "</TraceRecords>\r\n");
    // A closed trace starts again with a new file at the next Initialize.
    ASSERT_EQ(open(""), S_OK);
    // This session stays open; TearDown closes it before the folder is removed.
    EXPECT_EQ(driver->GetTraceSink()->GetState(), CTraceSink::Open);
}

TEST_F(TraceFileTest, NestedCallsAreOneRecordAndEscapesAndFailuresShow) {
    ASSERT_EQ(open(""), S_OK);
    // The hook's E_FAIL does not reach the client: the method answers 0x80042011 with its own
    // message, and both records must show that result.
    driver->hookResult = E_FAIL;
    // Holds a quote, a less-than sign and an ampersand, so that one value exercises three escapes.
    CComBSTR a(u"a\"b<c&d"), b(u"x");
    ASSERT_EQ(driver->ClassConnect(a, b), static_cast<HRESULT>(0x80042011u));
    // The caller still finds the error information the trace read.
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: No path was found between the two channels.");
    driver->CloseMethod();
    // ClassConnect forwards to ProductConnect, so this record stands inside the outer one, a tab
    // deeper, after the outer parameters and before the outer HRESULT.
    const std::string inner =
        "\t\t<Method Name=\"Connect\" Interface=\"IZeltoSwitchPath\" StartTime=\"*\" "
        "Thread=\"*\" Timestamp=\"*\">\r\n"
        "\t\t\t<Parameter Name=\"Channel1\" Direction=\"In\" Value=\"a&quot;b&lt;c&amp;d\" "
        "DataType=\"String\"/>\r\n"
        "\t\t\t<Parameter Name=\"Channel2\" Direction=\"In\" Value=\"x\" DataType=\"String\"/>\r\n"
        "\t\t\t<HRESULT Value=\"0x80042011\" Message=\"ZeltoSwitch: No path was found between "
        "the two channels.\"/>\r\n"
        "\t\t\t<Execution ExecutionTime=\"*\"/>\r\n"
        "\t\t</Method>\r\n";
    const std::string outer =
        "\t<Method Name=\"Connect\" Interface=\"IIviSwtchPath\" StartTime=\"*\" Thread=\"*\" "
        "Timestamp=\"*\">\r\n"
        "\t\t<Parameter Name=\"Channel1\" Direction=\"In\" Value=\"a&quot;b&lt;c&amp;d\" "
        "DataType=\"String\"/>\r\n"
        "\t\t<Parameter Name=\"Channel2\" Direction=\"In\" Value=\"x\" DataType=\"String\"/>\r\n" +
        inner +
        "\t\t<HRESULT Value=\"0x80042011\" Message=\"ZeltoSwitch: No path was found between the "
        "two channels.\"/>\r\n"
        "\t\t<Execution ExecutionTime=\"*\"/>\r\n"
        "\t</Method>\r\n";
    EXPECT_EQ(file(),
              "<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n" + outer + kCloseCall + "</TraceRecords>\r\n");
    ASSERT_EQ(finder->listener->records.size(), 2u); // one event per top-level call, the nested one inside
    EXPECT_EQ(masked(finder->listener->records[0]), outer.substr(1));
}

TEST_F(TraceFileTest, ArraysShowTheirShapeAndUpToTheLimitOfElements) {
    struct Case {
        const char* setup;
        std::size_t elements;
    };
    for (Case c : {Case{"", 0}, {", TraceArray=true", 10}, {", TraceArray=true, TraceArraySizeMax=3", 3}}) {
        SCOPED_TRACE(c.setup);
        // Set back before each run, as TraceArray is at the loop's end, because all three runs use
        // one sink and none may depend on what an earlier setup left in it.
        driver->GetTraceSink()->TraceArraySizeMax = 10;
        // Twelve elements exceed both limits, so the counts 10 and 3 can only come from the limit,
        // while DimSizes still tells the full length.
        driver->relayStates.assign(12, 601);
        ASSERT_EQ(open(c.setup), S_OK);
        CComBSTR relays(u"K1");
        SAFEARRAY* states = nullptr;
        ASSERT_EQ(driver->GetRelayStates(relays, &states), S_OK);
        SafeArrayDestroy(states);
        driver->CloseMethod();
        const std::string text = file();
        // The searched text stops short of the tag's end, so it fits a parameter with elements
        // inside as well as one without.
        EXPECT_NE(
            text.find("<Parameter Name=\"RelayStatesArray\" Direction=\"Out\" NumDims=\"1\" DimSizes=\"12\" "
                      "DataType=\"Int32[]\""),
            std::string::npos)
            << text;
        const std::string element = "\t\t\t<Element Value=\"601\" DataType=\"Int32\"/>\r\n";
        std::size_t count = 0;
        for (auto at = text.find(element); at != std::string::npos;
             at = text.find(element, at + element.size()))
            ++count;
        EXPECT_EQ(count, c.elements);
        driver->GetTraceSink()->TraceArray = false;
    }
}

TEST_F(TraceFileTest, NullArrayShowsNoDimensions) {
    ASSERT_EQ(open(""), S_OK);
    driver->relayStates.clear();
    CComBSTR relays(u"K1");
    SAFEARRAY* states = nullptr;
    ASSERT_EQ(driver->GetRelayStates(relays, &states), S_OK);
    SafeArrayDestroy(states);
    driver->CloseMethod();
    // Includes the tag's own end, which shows that the parameter has no content.
    EXPECT_NE(file().find("DimSizes=\"0\" DataType=\"Int32[]\"/>"), std::string::npos) << file();
}

TEST_F(TraceFileTest, SizeLimitStopsTracingAtTheFirstSave) {
    ASSERT_EQ(open(", TraceSizeMax=0"), S_OK);
    LONG rows = 0;
    driver->get_NumberOfRows(&rows); // traced, then the save finds the file too large
    // The size is checked after a record is saved, not before, so even a limit of 0 lets the first
    // record in whole.
    EXPECT_EQ(driver->GetTraceSink()->GetState(), CTraceSink::Full);
    driver->get_NumberOfRows(&rows); // not traced
    driver->CloseMethod();
    // The Close record is missing too, yet the root is ended, so a trace stopped by its limit is
    // still a complete document.
    EXPECT_EQ(file(), std::string("<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n") + kRowsCall +
                          "</TraceRecords>\r\n");
}

// A disk that fills up during a traced run: a record it had no room for is left out whole, an
// opening it had no room for is written again with the first record that fits, and a comment stands
// where records are missing. Every call still succeeds.
TEST_F(TraceFileTest, RecordsOnAFullDiskAreWholeOrAbsent) {
    struct Case {
        const char* name;
        int before;          // records written before the disk fills
        std::uintmax_t room; // bytes left on it then
    };
    // The opening is 39 bytes long, 23 for the XML declaration and 16 for the root tag with their
    // line ends, so 30 bytes cut it inside the root tag. A get_NumberOfRows record is longer than
    // 100 bytes, so the last case has room for part of a record but not for a whole one.
    const Case cases[] = {
        {"full from the open", 0, 0}, {"full within the opening", 0, 30}, {"full midway", 2, 100}};
    constexpr int kLost = 3, kAfter = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LONG rows = 0;
        testsupport::FileSizeLimit disk;
        // With no records before it, the limit has to stand before open, so that the opening
        // itself meets it. The open must succeed all the same.
        if (c.before == 0) {
            ASSERT_TRUE(disk.limitTo(c.room));
        }
        ASSERT_EQ(open(""), S_OK);
        for (int i = 0; i < c.before; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        if (c.before > 0) {
            // The limit applies to the size of the whole file, so the room is added to what the
            // file already holds.
            ASSERT_TRUE(disk.limitTo(fs::file_size(folder / "run.xml") + c.room));
        }
        for (int i = 0; i < kLost; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        disk.lift();
        for (int i = 0; i < kAfter; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        ASSERT_EQ(driver->CloseMethod(), S_OK);

        const std::string text = file();
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n", 0), 0u) << text;
        const ParsedTrace trace = parsed(text);
        ASSERT_EQ(trace.error, "") << text;
        EXPECT_EQ(trace.roots, 1);
        // For "full midway" this is MMCMMM: two records from before, one comment in place of the
        // three lost, two records from after and the Close.
        EXPECT_EQ(trace.records, std::string(c.before, 'M') + "C" + std::string(kAfter + 1, 'M')) << text;
        // One comment counts all the lost records together. "File too large" is the system's
        // message for passing a file size limit; a disk that is really full gives a different one,
        // as the tmpfs test below expects.
        EXPECT_EQ(trace.comments,
                  std::vector<std::string>{" ZeltoSwitch: Error writing file. " + std::to_string(kLost) +
                                           " records lost (File too large) "});
    }
}

// The same on a file system that fills up: a small tmpfs of the test's own, filled by another
// file during a traced run, from the open and midway, and freed again.
TEST(TraceOnASmallTmpfs, RecordsAreWholeOrAbsent) {
    const auto child = testsupport::runWithASmallTmpfs("TraceOnASmallTmpfsChild.*");
    // Without a tmpfs the test has nothing to run on, so it is skipped rather than failed.
    if (!child) GTEST_SKIP() << testsupport::kNoSmallTmpfs;
    ASSERT_FALSE(child->hung);
    EXPECT_TRUE(child->passed()) << "status " << child->status;
}

// A suite name of its own lets the filter above select these tests without the rest of
// TraceFileTest, while the fixture stays the same.
class TraceOnASmallTmpfsChild : public TraceFileTest {};

TEST_F(TraceOnASmallTmpfsChild, RecordsAreWholeOrAbsent) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    // Mounted over the folder that SetUp made, so that run.xml and the filler compete for the same
    // 64 KiB.
    ASSERT_TRUE(testsupport::mountSmallTmpfs(folder.string(), 64 * 1024));
    // Goes out of scope at the end of the test body, before TearDown removes the folder.
    const testsupport::Unmount unmount{folder.string()};
    constexpr int kLost = 3, kAfter = 2;
    for (int before : {0, 2}) {
        SCOPED_TRACE(before == 0 ? "full from the open" : "full midway");
        LONG rows = 0;
        ASSERT_EQ(open(""), S_OK);
        for (int i = 0; i < before; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        const std::string filler = testsupport::fillUp(folder.string());
        // What is left of the trace file's last block still takes records.
        const int fitted = testsupport::callsThatStillFit(
            (folder / "run.xml").string(), 100, [&] { EXPECT_EQ(driver->get_NumberOfRows(&rows), S_OK); });
        // Starts at 1 because the call that no longer fitted, which ended the count above, was
        // already the first one lost; two more make three.
        for (int i = 1; i < kLost; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        fs::remove(filler);
        for (int i = 0; i < kAfter; ++i)
            ASSERT_EQ(driver->get_NumberOfRows(&rows), S_OK);
        ASSERT_EQ(driver->CloseMethod(), S_OK);

        const std::string text = file();
        const ParsedTrace trace = parsed(text);
        ASSERT_EQ(trace.error, "") << text;
        // With two records before and, say, one that still fitted, this is MMMCMMM.
        EXPECT_EQ(trace.records, std::string(before + fitted, 'M') + "C" + std::string(kAfter + 1, 'M'))
            << text;
        EXPECT_EQ(trace.comments,
                  std::vector<std::string>{" ZeltoSwitch: Error writing file. " + std::to_string(kLost) +
                                           " records lost (No space left on device) "});
    }
}

TEST_F(TraceFileTest, FileThatCannotBeMadeFailsInitializeWithItsCauseAndName) {
    fs::create_directories(folder / "taken.xml");
    // An ordinary file where the third path needs a folder.
    std::ofstream(folder / "plain") << "x";
    struct Case {
        std::string name; // the trace file's path
        HRESULT expected;
    };
    const Case cases[] = {
        {(folder / "taken.xml").string(), static_cast<HRESULT>(0x80070005u)}, // a folder: access denied
        {(folder / "missing" / "run.xml").string(), static_cast<HRESULT>(0x80070003u)}, // path not found
        {(folder / "plain" / "run.xml").string(), static_cast<HRESULT>(0x80070003u)},   // through a file
        {(folder / (std::string(5000, 'n') + ".xml")).string(),
         static_cast<HRESULT>(0x800700CEu)}, // too long
    };
    for (const Case& c : cases) {
        // Shortened so that the name of 5000 letters does not flood the output.
        SCOPED_TRACE(c.name.substr(0, 200));
        // Drops error information left on the thread, so that the description read below can only
        // come from this open.
        SetErrorInfo(0, nullptr);
        // This TraceName follows the one open puts in, and the later one counts. Each path already
        // ends in .xml, so the message must repeat it unchanged.
        EXPECT_EQ(open(", TraceName=" + c.name), c.expected);
        EXPECT_FALSE(driver->IsInitialized());
        // A failed start leaves neither the session nor the sink open, so the next case begins
        // from a closed state.
        EXPECT_EQ(driver->GetTraceSink()->GetState(), CTraceSink::Closed);
        EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: Cannot open file.\r\n" + c.name);
    }
}

TEST_F(TraceFileTest, StylesheetLineWhenTheFolderHoldsOne) {
    ASSERT_EQ(open(""), S_OK);
    driver->CloseMethod();
    EXPECT_EQ(file().find("xml-stylesheet"), std::string::npos);
    std::ofstream(folder / "trace.xslt") << "<xsl/>";
    // An empty name means trace.xslt in the trace folder. It is cleared so that the second session
    // looks there again, whatever the first one left in the option.
    driver->GetTraceSink()->TraceTransform.clear();
    ASSERT_EQ(open(""), S_OK);
    driver->CloseMethod();
    // The stylesheet line has to stand between the XML declaration and the root tag, and it names
    // the file by its absolute path.
    const std::string head = "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"file://" +
                             (folder / "trace.xslt").string() + "\"?>\r\n<TraceRecords>\r\n";
    EXPECT_EQ(file().substr(0, head.size()), head);
}

TEST_F(TraceFileTest, InitializeWhileATraceRunsFailsAndTraceFalseEndsIt) {
    ASSERT_EQ(open(""), S_OK);
    // A Close made without its method body leaves the trace open: the next start is refused.
    driver->Close();
    EXPECT_EQ(open(""), E_UNEXPECTED);
    // Trace=false succeeds where Trace=true was just refused, and it closes the trace left open;
    // this is how a driver gets out of that state without CloseMethod.
    EXPECT_EQ(driver->Initialize(&kResource, false, false, "DriverSetup=Trace=false"), S_OK);
    EXPECT_EQ(driver->GetTraceSink()->GetState(), CTraceSink::Closed);
    EXPECT_FALSE(driver->GetTraceSink()->Trace);
}

TEST(TracePathTest, FileAndStylesheetNames) {
    const std::string cwd = fs::current_path().string();
    // A relative name is resolved against the current folder and gets the extension .xml.
    EXPECT_EQ(TraceFilePath("run", "Id", 0), cwd + "/run.xml");
    // Another extension is kept, and .xml is added after it.
    EXPECT_EQ(TraceFilePath("run.txt", "Id", 0), cwd + "/run.txt.xml");
    // The extension is recognised in any case and left as written.
    EXPECT_EQ(TraceFilePath("/tmp/OUT.XML", "Id", 0), "/tmp/OUT.XML");
    // An .xml in a folder's name does not count as the file's extension.
    EXPECT_EQ(TraceFilePath("dir.xml/run", "Id", 0), cwd + "/dir.xml/run.xml");
    const std::string generated = TraceFilePath("", "ZeltoSwitch", 0);
    // An empty name is made from the identifier and a date and time; the pattern fixes their
    // shape, not their values.
    EXPECT_TRUE(std::regex_match(
        generated, std::regex(".*/ZeltoSwitch_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.xml")))
        << generated;
    EXPECT_EQ(StylesheetPath("", "/f"), "/f/trace.xslt");
    EXPECT_EQ(StylesheetPath("mine", "/f"), "/f/mine.xslt");
    EXPECT_EQ(StylesheetPath("mine.XSLT", "/f"), "/f/mine.XSLT");
    // An absolute name is taken as it stands, without the .xslt that a relative "mine" receives.
    EXPECT_EQ(StylesheetPath("/abs/mine", "/f"), "/abs/mine");
    // The greater-than sign stays, since XML allows it in attribute values.
    EXPECT_EQ(EscapeXml("a&b<c\"d>e"), "a&amp;b&lt;c&quot;d>e");
}

} // namespace
