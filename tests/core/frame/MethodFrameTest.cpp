/*
 * Checks the frame that wraps capability methods: its guards, its call line, its session lock and
 * its translation of internal failures into outward Wardek::ZeltoException errors. FakeSession
 * supplies the services and flags that the frame consults, and ProbeCapability offers methods that
 * differ in their frame settings. A test sets the flags, plants a failure or other work in
 * probe.link, calls a method and compares the code, the text and the lines in the log file. A
 * guard that refuses keeps the body, and so the link, from running at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/frame/CardFailure.h"
#include "core/frame/MethodFrame.h"
#include "link/errors/ErrorManager.h"
#include "link/errors/ZeltoException.h"
#include "link/errors/ZeltoStreamException.h"
#include "link/http/TransferExceptions.h"
#include "link/jboe/BadAccess.h"
#include "link/log/FunctionLogger.h"

namespace {

// A session with the flags and the scan query set by the test, and a call log in a file.
class FakeSession : public FrameServices {
public:
    FakeSession() {
        // Connects the error manager to the log, so that error lines land in the same file as the
        // call lines. This waits for the constructor body because log is built after errors.
        errors.setCallLog(&log);
        // The switch-class texts are the product's to register.
        errors.addMessage(errorCode(0x80042006),
                          "The switch module is currently scanning through the scan list.");
        errors.addMessage(errorCode(0x80042016), "Maximum time exceeded before the operation completed.");
    }
    // Recursive, because a body may call another framed method of the same session on the same
    // thread.
    std::recursive_mutex& sessionLock() override { return lock; }
    ErrorManager& errorManager() override { return errors; }
    FunctionLogger& functionLogger() override { return log; }
    bool isConnected() const override { return connected; }
    bool isRelayLevelMode() const override { return relayLevelMode; }
    std::int32_t QueryIsScanning() override {
        // Counted so that a test can tell whether an earlier guard refused before the scan state
        // was asked for.
        ++scanQueries;
        return scanning;
    }

    std::recursive_mutex lock;
    // Must stay above log, whose initializer takes a reference to it.
    ErrorManager errors;
    FunctionLogger log{errors};
    // With these defaults the session passes the guards of Connect: connected, not in relay-level
    // mode and not scanning.
    bool connected = true;
    bool relayLevelMode = false;
    // Any value but 0 counts as scanning in these tests, which use 1 and 4.
    std::int32_t scanning = 0;
    int scanQueries = 0;
};

// A capability object with one method per variant of the frame; what its device link does on each
// call is up to the test.
class ProbeCapability {
public:
    // Keeps only a reference, so the session must outlive the probe.
    explicit ProbeCapability(FakeSession& session) : core_(session) {}

    // Does nothing by default, so the bodies succeed until a test replaces it.
    std::function<void()> link = [] {};
    // Tells whether the frame let the body start. A plain int is enough even with several threads,
    // because the bodies run under the session lock.
    int bodyRuns = 0;

    // Path-level action: every guard, plain form.
    std::int32_t Connect(const std::string& channel1, const std::string& channel2) {
        static constexpr frame::MethodSpec kSpec{
            "ProbeCapability::Connect", frame::kConnected | frame::kRelayModeOff | frame::kNotScanning};
        // The body returns nothing, and a successful call then gives 0.
        return frame::run(core_, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] { device(); });
    }
    // Answers through its result, without the closing check.
    std::int32_t CanConnect(const std::string& channel1, const std::string& channel2) {
        static constexpr frame::MethodSpec kSpec{"ProbeCapability::CanConnect",
                                                 frame::kConnected | frame::kRelayModeOff |
                                                     frame::kNotScanning,
                                                 frame::Form::Plain,
                                                 {},
                                                 false,
                                                 false};
        return frame::run(core_, kSpec, {{"channel1", channel1}, {"channel2", channel2}}, [&] {
            device();
            // A value returned by the body becomes the result of the call; 3 cannot be mistaken
            // for the usual 0.
            return 3;
        });
    }
    // Method form without the tolerant clause.
    std::int32_t ErrorQuery(std::int32_t& code) {
        // The short name "ErrorQuery" is what the not-supported text shows, while the qualified
        // name goes into the call line. An empty transfer becomes 0x80047011 here, but a lone 404
        // stays a network error.
        static constexpr frame::MethodSpec kSpec{"ProbeCapability::ErrorQuery",
                                                 frame::kConnected,
                                                 frame::Form::Method,
                                                 "ErrorQuery",
                                                 false,
                                                 false};
        return frame::run(core_, kSpec, {}, [&] {
            device();
            code = 7;
        });
    }
    // Gives the not-supported text its "property Continuous" wording and accepts a lone 404 or 405
    // as the same condition.
    static constexpr frame::MethodSpec kContinuous =
        frame::propertyForm("ProbeCapability::get_Continuous", "Continuous", frame::kConnected);
    std::int32_t get_Continuous(bool& val) {
        return frame::run(core_, kContinuous, {}, [&] {
            device();
            // Assigned only after the link has returned, so a failing call leaves the caller's
            // variable as it was.
            val = true;
        });
    }
    // The counterpart for methods: a lone 405 ends as 0x80047011 with "method Initiate" in the
    // text.
    static constexpr frame::MethodSpec kInitiate =
        frame::methodForm("ProbeCapability::Initiate", "Initiate", frame::kConnected | frame::kNotScanning);
    std::int32_t Initiate() {
        return frame::run(core_, kInitiate, {}, [&] { device(); });
    }
    // Relay-level action.
    std::int32_t OpenRelays(const std::string& relays) {
        // Requires the mode that Connect forbids, so for either value of relayLevelMode one of the
        // two is refused.
        static constexpr frame::MethodSpec kSpec{"ProbeCapability::OpenRelays",
                                                 frame::kConnected | frame::kRelayModeOn};
        return frame::run(core_, kSpec, {{"relays", relays}}, [&] { device(); });
    }
    // One parameter each of integer, floating-point and boolean type, to show how the call line
    // prints them.
    std::int32_t Configure(std::int32_t count, double delay, bool wait) {
        static constexpr frame::MethodSpec kSpec{"ProbeCapability::Configure", frame::kConnected};
        return frame::run(core_, kSpec, {{"count", count}, {"delay", delay}, {"wait", wait}},
                          [&] { device(); });
    }
    // An outer clause for errors that left the protected region already in their outward form.
    std::int32_t WaitForDebounce(std::int32_t maxTimeMilliSeconds) {
        static constexpr frame::MethodSpec kSpec{"ProbeCapability::WaitForDebounce",
                                                 frame::kConnected | frame::kNotScanning};
        // The last argument is a handler for a ZeltoException that leaves the body or the inner
        // mapping; the frame does not pass it the errors it raises itself at its outer level.
        return frame::run(
            core_, kSpec, {{"maxTimeMilliSeconds", maxTimeMilliSeconds}}, [&] { device(); },
            [&](const Wardek::ZeltoException& e) {
                // A link time-out gets the code and text for an operation that took too long.
                // throwFormatted throws, so the line below is reached only with other codes.
                if (e.code() == errorCode(0x80044003)) core_.errors.throwFormatted(errorCode(0x80042016));
                // Raising the error again through the error manager also logs it: a checked
                // transfer gets an error line here, though it gets none from Connect.
                core_.errors.throwFormatted(e.code(), e.text());
            });
    }
    // The bare form.
    std::int32_t get_Initialized(bool& val) {
        return frame::runBare(core_, "ProbeCapability::get_Initialized", {}, [&] {
            // Counts by itself instead of calling device(): the thread test calls this method from
            // inside link, and going through link again would recurse without end.
            ++bodyRuns;
            val = core_.connected;
        });
    }
    // No call line from the frame: the body writes its own once the log is open.
    std::int32_t Initialize(const std::string& resource) {
        // An empty name suppresses the frame's call line, and kNoGuard lets the method run while
        // there is no connection.
        static constexpr frame::MethodSpec kSpec{{}, frame::kNoGuard};
        return frame::run(core_, kSpec, {}, [&] {
            device();
            // Comes after device(), so a link that throws leaves no call line at all.
            frame::writeCallLine(core_.log, "ProbeCapability::Initialize", {{"resourceName", resource}});
        });
    }

private:
    void device() {
        // Incremented before the link runs, so a body whose link throws is still counted.
        ++bodyRuns;
        link();
    }

    FakeSession& core_;
};

struct Failure {
    ErrorCode code = 0;
    std::string text;
};

// Catches only the outward exception type; anything else travels on to the test. If nothing is
// thrown, it records a non-fatal failure and returns code 0 with an empty text, so the test goes
// on.
template <class Call> Failure failureOf(Call&& call) {
    try {
        call();
    } catch (const Wardek::ZeltoException& e) {
        return {e.code(), e.text()};
    }
    ADD_FAILURE() << "no Wardek::ZeltoException";
    return {};
}

class MethodFrameTest : public ::testing::Test {
protected:
    void SetUp() override { session.log.openFile(path, "w"); }
    void TearDown() override {
        // Closed first, because some platforms refuse to delete a file that is still open.
        session.log.closeFile();
        std::remove(path.c_str());
    }
    // Often called while the log is still open, so it relies on each line reaching the file as
    // soon as it is written.
    std::vector<std::string> logLines() {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    FakeSession session;
    ProbeCapability probe{session};
    // Named after the running test, so tests running side by side do not share a log;
    // GuardsRunInOrder, for instance, uses frame_GuardsRunInOrder.txt.
    std::string path = ::testing::TempDir() + "frame_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
};

// Two three-letter names, day, time and year. The day needs two digits, so the fifth must appear
// as 05.
const std::string kStamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}";

TEST_F(MethodFrameTest, GuardFailureIsLoggedAfterTheCallLineAndRunsNoBody) {
    session.connected = false;
    const Failure f = failureOf([&] { probe.Connect("1!a", "1!b"); });
    EXPECT_EQ(f.code, errorCode(0x8004701D));
    EXPECT_EQ(f.text, "A connection to the instrument has not been established.");
    EXPECT_EQ(probe.bodyRuns, 0);
    const auto lines = logLines();
    // Fatal on a mismatch, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0],
                                 std::regex("Function call:  " + kStamp +
                                            "  ProbeCapability::Connect    channel1 = 1!a, channel2 = 1!b")))
        << lines[0];
    EXPECT_EQ(lines[1], "Error:  A connection to the instrument has not been established.");
}

TEST_F(MethodFrameTest, ParameterEntriesFollowTheirTypes) {
    // 0.25 is exact in binary, so the printed text does not depend on rounding.
    EXPECT_EQ(probe.Configure(-4, 0.25, false), 0);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProbeCapability::Configure    count = -4, delay = 0.25, wait = false"),
              std::string::npos)
        << lines[0];
}

TEST_F(MethodFrameTest, GuardsRunInOrder) {
    struct Row {
        bool connected, relayMode;
        std::int32_t scanning;
        ErrorCode expected;
        int scanQueries;
    };
    // Each row violates fewer guards than the one before: all three, then mode and scan, then scan
    // alone, then none. The code shows which guard answered first, and a scan count of 0 shows
    // that the session was not queried after an earlier refusal.
    const Row rows[] = {
        {false, true, 1, errorCode(0x8004701D), 0},
        {true, true, 1, errorCode(0x80044420), 0},
        {true, false, 4, errorCode(0x80042006), 1},
        {true, false, 0, 0, 1},
    };
    for (const Row& row : rows) {
        // A new session for each row starts the scan count at 0. Its log is never opened, and the
        // calls must work all the same.
        FakeSession s;
        s.connected = row.connected;
        s.relayLevelMode = row.relayMode;
        s.scanning = row.scanning;
        ProbeCapability p(s);
        // Split in two because failureOf reports a test failure when nothing is thrown.
        if (row.expected == 0) {
            EXPECT_EQ(p.Connect("a", "b"), 0);
            EXPECT_EQ(p.bodyRuns, 1);
        } else {
            EXPECT_EQ(failureOf([&] { p.Connect("a", "b"); }).code, row.expected);
            EXPECT_EQ(p.bodyRuns, 0);
        }
        EXPECT_EQ(s.scanQueries, row.scanQueries) << row.connected << row.relayMode;
    }
}

TEST_F(MethodFrameTest, ModeGuardsAskForTheirOwnMode) {
    session.relayLevelMode = true;
    EXPECT_EQ(probe.OpenRelays("1!k1"), 0);
    EXPECT_EQ(failureOf([&] { probe.Connect("a", "b"); }).text, "Interface not available in this mode.");
    session.relayLevelMode = false;
    // The same code as for the opposite mismatch: the error does not say which mode was needed.
    EXPECT_EQ(failureOf([&] { probe.OpenRelays("1!k1"); }).code, errorCode(0x80044420));
    // Relay-level mode is off again by now, so Connect gets as far as the scan guard.
    session.scanning = 1;
    EXPECT_EQ(failureOf([&] { probe.Connect("a", "b"); }).text,
              "The switch module is currently scanning through the scan list.");
}

struct ClauseRow {
    const char* what;
    std::function<void()> raise;
    ErrorCode code;
    std::string text;
    // Whether an "Error:  " line with the same text must follow the call line.
    bool errorLine;
};

// What the default form makes of each failure of the device link, the value model or the body.
TEST_F(MethodFrameTest, DefaultFormMapsEveryFailure) {
    // Transfer errors get their codes in parentheses after a network prefix, and value errors get
    // an internal-error prefix. Core errors keep their own text, or take the registered one for
    // their code if it is empty. A checked transfer and an error already in outward form leave no
    // error line.
    const ClauseRow rows[] = {
        {"checked transfer", [] { throw jboe::CheckTransfer("status", {201}); }, errorCode(0x80047001),
         "Instrument error detected. Use ErrorQuery() to determine the error(s).", false},
        {"empty transfer", [] { throw jboe::EmptyTransfer("empty"); }, errorCode(0x80044000),
         "An internal error has occurred: Operation Not Supported.", true},
        {"404", [] { throw jboe::BadTransfer("error during transfer", std::set<int>{404}); },
         errorCode(0x80044001), "A network error has occurred: error during transfer (404).", true},
        {"bad conversion",
         [] { throw jboe::BadConversion(jboe::ObjectType::integer, jboe::ObjectType::real); },
         errorCode(0x80044000), "An internal error has occurred: cannot use 'integer' type as a 'real'.",
         true},
        {"bad access", [] { throw jboe::BadAccess(std::string("x")); }, errorCode(0x80044000),
         "An internal error has occurred: no member 'x' in object.", true},
        {"stream error", [] { throw ZeltoStreamException(errorCode(0x80044001), "Failed to load Winsock"); },
         errorCode(0x80044001), "A network error has occurred: Failed to load Winsock.", true},
        {"core error", [] { throw InternalException(errorCode(0x80044051), "No modules initialized."); },
         errorCode(0x80044051), "No modules initialized.", true},
        {"core error without text", [] { throw InternalException(errorCode(0x8004701D), ""); },
         errorCode(0x8004701D), "A connection to the instrument has not been established.", true},
        // One card's failure is mapped as the same failure would be, its text after the card's name:
        // an instrument error still logs no error line.
        {"a card's checked transfer",
         [] {
             throw CardFailure{101, std::make_exception_ptr(jboe::CheckTransfer("status", {204}))};
         },
         errorCode(0x80047001),
         "Slot 101: Instrument error detected. Use ErrorQuery() to determine the error(s).", false},
        {"a card's network error",
         [] {
             // Built from a single code instead of a set, yet printed the same way, as "(7)".
             throw CardFailure{3, std::make_exception_ptr(jboe::BadTransfer("error during transfer", 7))};
         },
         errorCode(0x80044001), "Slot 3: A network error has occurred: error during transfer (7).", true},
        {"a card's nested outward error",
         [] {
             // Already outward, so code and text are kept and only the slot prefix is added.
             throw CardFailure{
                 3, std::make_exception_ptr(Wardek::ZeltoException(errorCode(0xBAAD002C), "nested"))};
         },
         errorCode(0xBAAD002C), "Slot 3: nested", false},
    };
    for (const ClauseRow& row : rows) {
        SCOPED_TRACE(row.what);
        FakeSession s;
        // Mode "w" empties the file, so each row counts its lines from zero; the fixture's own
        // session writes nothing during this test.
        s.log.openFile(path, "w");
        ProbeCapability p(s);
        p.link = row.raise;
        const Failure f = failureOf([&] { p.Connect("a", "b"); });
        s.log.closeFile();
        EXPECT_EQ(f.code, row.code);
        EXPECT_EQ(f.text, row.text);
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), row.errorLine ? 2u : 1u);
        if (row.errorLine) {
            EXPECT_EQ(lines[1], "Error:  " + row.text);
        }
    }
}

TEST_F(MethodFrameTest, WarningCodesAreLoggedAsWarnings) {
    // The top bit is clear, unlike in 0x80044000, and that makes it a warning in the log. The
    // caller still receives it as an exception.
    probe.link = [] { throw InternalException(errorCode(0x00044000), "careful"); };
    EXPECT_EQ(failureOf([&] { probe.Connect("a", "b"); }).code, errorCode(0x00044000));
    EXPECT_EQ(logLines().back(), "Warning:  careful");
}

// The not-supported forms, and the tolerant clause that takes a lone 404 or 405 as one.
TEST_F(MethodFrameTest, NotSupportedForms) {
    const auto emptyTransfer = [] { throw jboe::EmptyTransfer("empty"); };
    // The returned lambda holds its own copy of the set, so it stays valid after this call ends.
    const auto failedWith = [](std::set<int> codes) {
        return [codes] { throw jboe::BadTransfer("error during transfer", codes); };
    };
    // The property wording ends without a full stop, while the method wording has one; the rows
    // compare the texts exactly.
    const std::string property = "Does not support this class-compliant feature: property Continuous";
    const std::string network404and500 = "A network error has occurred: error during transfer (404, 500).";
    struct Row {
        const char* method;
        std::function<void()> raise;
        ErrorCode code;
        std::string text;
    };
    // The pair 404 and 500 shows the limit of the tolerant clause: with a second code present the
    // failure stays a network error, listed in the ascending order of the set.
    const Row rows[] = {
        {"get_Continuous", emptyTransfer, errorCode(0x80047012), property},
        {"get_Continuous", failedWith({404}), errorCode(0x80047012), property},
        {"get_Continuous", failedWith({405}), errorCode(0x80047012), property},
        {"get_Continuous", failedWith({404, 500}), errorCode(0x80044001), network404and500},
        {"get_Continuous", failedWith({500}), errorCode(0x80044001),
         "A network error has occurred: error during transfer (500)."},
        {"Initiate", failedWith({405}), errorCode(0x80047011),
         "Does not support this class-compliant feature: method Initiate."},
        {"ErrorQuery", emptyTransfer, errorCode(0x80047011),
         "Does not support this class-compliant feature: method ErrorQuery."},
        {"ErrorQuery", failedWith({404}), errorCode(0x80044001),
         "A network error has occurred: error during transfer (404)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.text);
        probe.link = row.raise;
        // Picks the method by name. A name that matches none would call nothing, and failureOf
        // would report that.
        const Failure f = failureOf([&] {
            bool flag = false;
            std::int32_t code = 0;
            if (std::string(row.method) == "get_Continuous") probe.get_Continuous(flag);
            if (std::string(row.method) == "Initiate") probe.Initiate();
            if (std::string(row.method) == "ErrorQuery") probe.ErrorQuery(code);
        });
        EXPECT_EQ(f.code, row.code);
        EXPECT_EQ(f.text, row.text);
    }
}

TEST_F(MethodFrameTest, OtherExceptionsPassUnchanged) {
    probe.link = [] { throw Wardek::ZeltoException(errorCode(0xBAAD002C), "nested"); };
    const Failure f = failureOf([&] { probe.Connect("a", "b"); });
    EXPECT_EQ(f.code, errorCode(0xBAAD002C));
    EXPECT_EQ(f.text, "nested");
    EXPECT_EQ(logLines().size(), 1u); // the frame wrote no error line of its own

    // The frame must not swallow or convert foreign types, whether derived from std::exception or,
    // as with the int below, not a class at all.
    probe.link = [] { throw std::out_of_range("index"); };
    EXPECT_THROW(probe.Connect("a", "b"), std::out_of_range);
    probe.link = [] { throw std::bad_alloc(); };
    EXPECT_THROW(probe.Connect("a", "b"), std::bad_alloc);
    probe.link = [] { throw 42; };
    EXPECT_THROW(probe.Connect("a", "b"), int);
}

TEST_F(MethodFrameTest, OuterClauseTakesOnlyWhatLeavesTheProtectedRegionInOutwardForm) {
    struct Row {
        const char* what;
        std::function<void()> raise;
        ErrorCode code;
        std::string text;
    };
    // The first and last rows carry the same code, 0x80044003, but only the one thrown in outward
    // form reaches the handler and turns into 0x80042016.
    const Row rows[] = {
        {"link time-out", [] { throw Wardek::ZeltoException(errorCode(0x80044003), "Timeout exceeded."); },
         errorCode(0x80042016), "Maximum time exceeded before the operation completed."},
        {"checked transfer", [] { throw jboe::CheckTransfer("status", {202}); }, errorCode(0x80047001),
         "Instrument error detected. Use ErrorQuery() to determine the error(s)."},
        // Raised outward by the frame's own outer level: not handled a second time.
        {"core time-out", [] { throw InternalException(errorCode(0x80044003), "Timeout exceeded."); },
         errorCode(0x80044003), "Timeout exceeded."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        probe.link = row.raise;
        const Failure f = failureOf([&] { probe.WaitForDebounce(100); });
        EXPECT_EQ(f.code, row.code);
        EXPECT_EQ(f.text, row.text);
        // The log is not emptied between rows, so only its last line belongs to the current one.
        EXPECT_EQ(logLines().back(), "Error:  " + row.text);
    }
}

TEST_F(MethodFrameTest, ResultsOfSuccessfulCalls) {
    EXPECT_EQ(probe.Connect("a", "b"), 0);
    EXPECT_EQ(probe.CanConnect("a", "b"), 3);
    std::int32_t code = 0;
    EXPECT_EQ(probe.ErrorQuery(code), 0);
    EXPECT_EQ(code, 7);
    bool val = false;
    EXPECT_EQ(probe.get_Continuous(val), 0);
    EXPECT_TRUE(val);
}

TEST_F(MethodFrameTest, BareFormHasNoGuard) {
    session.connected = false;
    // Together with the lost connection this would make Connect refuse twice over.
    session.relayLevelMode = true;
    // Starts as true, so false afterwards proves that the body ran and read the session.
    bool initialized = true;
    EXPECT_EQ(probe.get_Initialized(initialized), 0);
    EXPECT_FALSE(initialized);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProbeCapability::get_Initialized"), std::string::npos);
}

TEST_F(MethodFrameTest, CallsFromSeveralThreadsRunOneAtATime) {
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> nested{0};
    probe.link = [&] {
        // With the lock held, now is 1 each time; a second body inside at the same moment would
        // make it 2.
        const int now = ++inside;
        most = std::max(most.load(), now);
        // A public method that calls another one of the same session takes the lock again.
        bool initialized = false;
        probe.get_Initialized(initialized);
        ++nested;
        // Keeps the body open a little longer, which gives overlapping calls a real chance to show
        // up.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        --inside;
    };
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                probe.Connect("a", "b");
        });
    // Joined before the checks, so the counters and the log are final.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1) << "two bodies ran at the same time";
    EXPECT_EQ(nested.load(), kThreads * kCalls);
    // 4 threads with 50 calls each make 200 Connect lines, and the nested get_Initialized adds one
    // to each, 400 in all.
    EXPECT_EQ(logLines().size(), 2u * kThreads * kCalls) << "every call line whole";
}

TEST_F(MethodFrameTest, BodyMayWriteItsOwnCallLine) {
    // Initialize has to succeed in this state, since it runs before any connection exists.
    session.connected = false;
    EXPECT_EQ(probe.Initialize("tcpip::host"), 0);
    const auto lines = logLines();
    // Exactly one line: the body's own, with nothing added by the frame.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ProbeCapability::Initialize    resourceName = tcpip::host"), std::string::npos);
}

} // namespace
