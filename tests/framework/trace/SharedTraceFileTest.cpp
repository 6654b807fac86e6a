// One trace file written by the sinks of several driver objects (one TraceName) while its disk
// fills and empties: every record reaches the file whole or is counted by a loss note, no sink
// writes over another's records or cuts into them, and the file is one document once all have closed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "framework/support/ParsedTrace.h"
#include "framework/support/TestDriver.h"
#include "framework/trace/CTraceSink.h"
#include "platform/OwnFiles.h"
#include "support/FreshProcess.h"
#include "support/SmallTmpfs.h"

namespace {

using framework::CTraceSink;

constexpr int kSinks = 4;
constexpr int kRecords = 3000;         // each sink's while the disk fills and empties, and one more after
constexpr int kRecordsWhileFull = 200; // each sink's first, on a full disk: more than a page holds

void writeRecord(CTraceSink& sink, int number) {
    sink.StartElement("Method", false);
    sink.WriteAttribute("Name", std::to_string(number));
    sink.EndElement(false);
}

void expectEveryRecordWholeOrCounted(const std::string& folder) {
    const std::string path = folder + "/run.xml";
    // Every sink opens the file before any writes, as driver objects started together do.
    std::vector<std::unique_ptr<CTraceSink>> sinks;
    for (int s = 0; s < kSinks; ++s) {
        sinks.push_back(std::make_unique<CTraceSink>());
        ASSERT_EQ(sinks.back()->OpenFile(path, folder), S_OK);
    }
    std::atomic<int> sinksDone{0};
    std::atomic<int> written{0};
    std::atomic<bool> full{false};
    std::atomic<bool> freed{false};
    std::thread filler([&] {
        // The disk is kept full until every sink has written more than a page's slack could take,
        // however the threads are scheduled, so that some records are certainly refused; then it
        // fills and empties while they go on.
        const std::string first = testsupport::fillUp(folder);
        full = true;
        while (written < kSinks * kRecordsWhileFull && sinksDone < kSinks)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::filesystem::remove(first);
        while (sinksDone < kSinks)
            std::filesystem::remove(testsupport::fillUp(folder));
        freed = true;
    });
    std::vector<std::thread> writers;
    for (int s = 0; s < kSinks; ++s)
        writers.emplace_back([&, s] {
            while (!full)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int r = 0; r < kRecords; ++r) {
                writeRecord(*sinks[s], s * 100000 + r);
                ++written;
            }
            ++sinksDone;
            while (!freed)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            writeRecord(*sinks[s], s * 100000 + kRecords);
        });
    for (std::thread& writer : writers)
        writer.join();
    filler.join();
    for (auto& sink : sinks) {
        sink->RequestClose();
        sink->EndOfCall(false);
    }
    sinks.clear();

    // The file as the sinks left it: one opening, each sink's records and loss notes, whole, in any
    // order, and the root's end.
    const std::string text = ownfiles::readAll(path).value_or("");
    const fwtest::ParsedTrace trace = fwtest::parsed(text);
    EXPECT_EQ(trace.error, "");
    EXPECT_EQ(trace.roots, 1);
    const std::string opening = "<?xml version=\"1.0\"?>\r\n<TraceRecords>\r\n", end = "</TraceRecords>\r\n";
    ASSERT_EQ(text.substr(0, opening.size()), opening);
    ASSERT_GE(text.size(), opening.size() + end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    static const std::regex part("\t<Method Name=\"(\\d+)\"/>\r\n|"
                                 "\t<!-- ZeltoSwitch: Error writing file\\. (\\d+) records? lost "
                                 "\\(No space left on device\\) -->\r\n");
    std::set<int> present;
    long noted = 0;
    std::size_t at = opening.size();
    for (std::smatch found; at < text.size() - end.size(); at += static_cast<std::size_t>(found.length(0))) {
        if (!std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(at), text.cend(), found, part,
                               std::regex_constants::match_continuous))
            break;
        if (found[1].matched) {
            EXPECT_TRUE(present.insert(std::stoi(found[1])).second) << "twice: " << found[1];
        }
        if (found[2].matched) noted += std::stol(found[2]);
    }
    EXPECT_EQ(at, text.size() - end.size()) << "torn at " << at << ": " << text.substr(at, 200);
    EXPECT_GT(noted, 0) << "the disk never refused a record";
    EXPECT_EQ(static_cast<long>(present.size()) + noted, long{kSinks} * (kRecords + 1))
        << present.size() << " present, " << noted << " counted as lost";
    for (int s = 0; s < kSinks; ++s)
        EXPECT_EQ(present.count(s * 100000 + kRecords), 1u)
            << "sink " << s << "'s record after the disk had room";
}

// Runs the child tests the filter selects in a process of their own with a small tmpfs; skips the
// test where the machine gives it none.
void expectChildPassesOnASmallTmpfs(const std::string& filter) {
    const auto child = testsupport::runWithASmallTmpfs(filter);
    if (!child) GTEST_SKIP() << testsupport::kNoSmallTmpfs;
    ASSERT_FALSE(child->hung);
    EXPECT_TRUE(child->passed()) << "status " << child->status;
}

TEST(SharedTraceOnASmallTmpfs, EveryRecordIsWholeOrCounted) {
    expectChildPassesOnASmallTmpfs("SharedTraceOnASmallTmpfsChild.EveryRecord*");
}

TEST(SharedTraceOnASmallTmpfsChild, EveryRecordIsWholeOrCounted) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    testsupport::onASmallTmpfs("shared-trace-tmpfs", 4 * 1024 * 1024, expectEveryRecordWholeOrCounted);
}

// Writers of one name that close while the disk is full, the last of them too: each counts what it lost, and
// the last still ends the document, so that every record is in the file or counted, however the disk stands
// when each writer closes.
void expectClosesOnAFullDiskToCount(const std::string& folder) {
    const std::string path = folder + "/run.xml";
    std::vector<std::unique_ptr<CTraceSink>> sinks;
    for (int s = 0; s < kSinks; ++s) {
        sinks.push_back(std::make_unique<CTraceSink>());
        ASSERT_EQ(sinks.back()->OpenFile(path, folder), S_OK);
    }
    constexpr int kBefore = 20; // each sink's records while the disk has room
    for (int s = 0; s < kSinks; ++s)
        for (int r = 0; r < kBefore; ++r)
            writeRecord(*sinks[s], s * 100000 + r);
    const std::string filling = testsupport::fillUp(folder);
    for (int s = 0; s < kSinks; ++s)
        for (int r = kBefore; r < kBefore + kRecordsWhileFull; ++r)
            writeRecord(*sinks[s], s * 100000 + r);
    const auto closeSink = [&](int s) {
        sinks[static_cast<std::size_t>(s)]->RequestClose();
        sinks[static_cast<std::size_t>(s)]->EndOfCall(false);
        sinks[static_cast<std::size_t>(s)].reset();
    };
    // Every one of them closes on the full disk, the last writer too.
    for (int s = 0; s < kSinks; ++s)
        closeSink(s);
    std::filesystem::remove(filling);

    const std::string text = ownfiles::readAll(path).value_or("");
    const fwtest::ParsedTrace trace = fwtest::parsed(text);
    EXPECT_EQ(trace.error, "") << text.substr(0, 400);
    EXPECT_EQ(trace.roots, 1);
    static const std::regex record("<Method Name=\"(\\d+)\"/>");
    static const std::regex note("(\\d+) records? lost \\(No space left on device\\)");
    long present = 0;
    long noted = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), record), e; it != e; ++it)
        ++present;
    for (std::sregex_iterator it(text.begin(), text.end(), note), e; it != e; ++it)
        noted += std::stol((*it)[1]);
    EXPECT_GT(noted, 0) << "the disk never refused a record";
    EXPECT_EQ(present + noted, long{kSinks} * (kBefore + kRecordsWhileFull))
        << present << " present, " << noted << " counted as lost";
    const std::string end = "</TraceRecords>\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(SharedTraceOnASmallTmpfs, WritersThatCloseOnAFullDiskCountWhatTheyLost) {
    expectChildPassesOnASmallTmpfs("SharedTraceOnASmallTmpfsChild.WritersThatClose*");
}

TEST(SharedTraceOnASmallTmpfsChild, WritersThatCloseOnAFullDiskCountWhatTheyLost) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    testsupport::onASmallTmpfs("shared-trace-close-full", 4 * 1024 * 1024, expectClosesOnAFullDiskToCount);
}

// Sessions that trace under one name while another session writes it, as two driver objects of
// one process or two processes do: the file is one document that holds every call of each,
// whichever closes last. Each session makes calls of its own kind, so that the parsed file tells
// whose calls it holds.
namespace fs = std::filesystem;
using fwtest::TestDriver;

const std::string kResource = "R";

fs::path sharedFolder(pid_t parent) {
    return fs::temp_directory_path() / ("fwtrace-shared-" + std::to_string(parent));
}

// This process's folder, emptied for a test's trace.
fs::path emptiedFolder() {
    const fs::path folder = sharedFolder(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

class TracedSession {
public:
    explicit TracedSession(const fs::path& folder) : folder_(folder) {
        driver_->traceFolder = folder.string();
    }
    ~TracedSession() {
        if (driver_->IsInitialized()) driver_->Close();
        driver_->Release();
    }
    TracedSession(const TracedSession&) = delete;
    TracedSession& operator=(const TracedSession&) = delete;

    void open() {
        ASSERT_EQ(driver_->Initialize(&kResource, false, false,
                                      "DriverSetup=Trace=true, TraceSizeMax=-1, TraceName=" +
                                          (folder_ / "run").string()),
                  S_OK);
    }
    // One traced call of the first session's kind ("get_NumberOfRows") or the second's.
    void call(bool first) {
        LONG rows = 0;
        VARIANT_BOOL verify = VARIANT_FALSE;
        ASSERT_EQ(first ? driver_->get_NumberOfRows(&rows) : driver_->get_VerifyRelayState(&verify), S_OK);
    }
    void close() { ASSERT_EQ(driver_->CloseMethod(), S_OK); }

private:
    fs::path folder_;
    TestDriver* driver_ = fwtest::CreateTestDriver();
};

std::string callsOf(const std::vector<std::string>& names, const char* name) {
    return std::to_string(std::count(names.begin(), names.end(), name)) + " " + name;
}

// The file as the sessions left it: one document whose records are `rows` calls of the first
// kind, `verifies` of the second and the two Close calls.
void expectOneDocument(const fs::path& folder, long rows, long verifies) {
    const std::string text = ownfiles::readAll((folder / "run.xml").string()).value_or("");
    const fwtest::ParsedTrace trace = fwtest::parsed(text);
    ASSERT_EQ(trace.error, "") << text.substr(0, 2000);
    EXPECT_EQ(trace.roots, 1);
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << "a second opening";
    EXPECT_EQ(callsOf(trace.names, "get_NumberOfRows"), std::to_string(rows) + " get_NumberOfRows");
    EXPECT_EQ(callsOf(trace.names, "get_VerifyRelayState"),
              std::to_string(verifies) + " get_VerifyRelayState");
    EXPECT_EQ(callsOf(trace.names, "Close"), "2 Close");
    EXPECT_EQ(trace.names.size(), static_cast<std::size_t>(rows + verifies + 2));
}

TEST(SharedTraceName, TwoSessionsOfOneProcessWriteOneDocument) {
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "the first closes first" : "the second closes first");
        const fs::path folder = emptiedFolder();
        TracedSession first(folder), second(folder);
        first.open();
        first.call(true);
        first.call(true);
        second.open(); // joins the file the first is writing
        second.call(false);
        first.call(true);
        second.call(false);
        (firstClosesFirst ? first : second).close();
        (firstClosesFirst ? second : first).call(!firstClosesFirst);
        (firstClosesFirst ? second : first).close();
        expectOneDocument(folder, firstClosesFirst ? 3 : 4, firstClosesFirst ? 3 : 2);
    }
    fs::remove_all(sharedFolder(::getpid()));
}

// A name reused once every session has closed begins a new file.
TEST(SharedTraceName, ANameNoSessionHoldsIsBegunAnew) {
    const fs::path folder = emptiedFolder();
    for (int run = 0; run < 2; ++run) {
        TracedSession first(folder), second(folder);
        first.open();
        second.open();
        first.call(true);
        second.call(false);
        first.close();
        second.close();
    }
    expectOneDocument(folder, 1, 1);
    fs::remove_all(folder);
}

// A child of fork() whose exit destroys its copy of a driver's sink holds the descriptor of the
// parent's file with it: that end is the parent's hold no more than its close, and a session that
// starts afterwards joins the parent's file instead of beginning it anew.
TEST(SharedTraceName, AForkedChildsEndOfASinkLeavesTheParentsHold) {
    const fs::path folder = emptiedFolder();
    const std::string path = (folder / "run.xml").string();
    auto parent = std::make_unique<CTraceSink>();
    ASSERT_EQ(parent->OpenFile(path, folder.string()), S_OK);
    writeRecord(*parent, 1);
    const int status = testsupport::statusOfForkedChild(
        [&] {
            parent.reset();
            return 0;
        },
        std::chrono::seconds(20));
    ASSERT_EQ(status, 0);
    CTraceSink later;
    ASSERT_EQ(later.OpenFile(path, folder.string()), S_OK);
    writeRecord(later, 2);
    writeRecord(*parent, 3);
    for (CTraceSink* sink : {parent.get(), &later}) {
        sink->RequestClose();
        sink->EndOfCall(false);
    }
    const fwtest::ParsedTrace trace = fwtest::parsed(ownfiles::readAll(path).value_or(""));
    EXPECT_EQ(trace.error, "");
    EXPECT_EQ(trace.roots, 1);
    EXPECT_EQ(trace.names, (std::vector<std::string>{"1", "2", "3"}));
    fs::remove_all(folder);
}

// The second process: a fresh run of this test program, joining the trace its parent writes.
constexpr int kChildCalls = 200;
const char* const kJoined = "child-joined"; // made once the child has made its first calls
const char* const kParentClosed = "parent-closed";

void waitFor(const fs::path& mark) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void childSession(bool closesLast) {
    const fs::path folder = sharedFolder(::getppid());
    TracedSession session(folder);
    session.open();
    for (int i = 0; i < kChildCalls; ++i)
        session.call(false);
    std::ofstream(folder / kJoined) << "";
    if (closesLast) {
        waitFor(folder / kParentClosed);
        for (int i = 0; i < kChildCalls; ++i)
            session.call(false);
    }
    session.close();
}

TEST(SharedTraceNameChild, ClosesFirst) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    childSession(false);
}

TEST(SharedTraceNameChild, ClosesLast) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    childSession(true);
}

// A second process starts tracing under the name while this one writes it, and one or the other
// closes last: every call of both is in the one document.
TEST(SharedTraceName, TwoProcessesWriteOneDocument) {
    for (const bool childClosesLast : {false, true}) {
        SCOPED_TRACE(childClosesLast ? "the child closes last" : "the parent closes last");
        const fs::path folder = emptiedFolder();
        TracedSession parent(folder);
        parent.open();
        long rows = 0;
        for (; rows < 20; ++rows)
            parent.call(true);
        std::atomic<bool> childEnded{false};
        testsupport::FreshOutcome outcome;
        std::thread child([&] {
            outcome = testsupport::runInFreshProcess(childClosesLast ? "SharedTraceNameChild.ClosesLast"
                                                                     : "SharedTraceNameChild.ClosesFirst");
            childEnded = true;
        });
        // This process goes on writing while the child starts, joins and writes.
        while (!(childClosesLast ? fs::exists(folder / kJoined) : childEnded.load())) {
            parent.call(true);
            ++rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        parent.call(true);
        ++rows;
        parent.close();
        std::ofstream(folder / kParentClosed) << "";
        child.join();
        ASSERT_TRUE(outcome.passed()) << "child status " << outcome.status;
        expectOneDocument(folder, rows, childClosesLast ? 2 * kChildCalls : kChildCalls);
    }
    fs::remove_all(sharedFolder(::getpid()));
}

} // namespace
