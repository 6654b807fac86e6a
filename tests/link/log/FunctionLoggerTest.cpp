/*
 * Drives the call logger through real files and compares the whole text it leaves. Parameters are
 * logged first and gathered until a function call writes them out as one line, so the order of
 * calls in a test decides which line a value lands on. Further tests make the disk refuse writes,
 * by a file size limit or a full tmpfs, and expect lost lines to be counted in one error line. The
 * last ones cover refused opens and the two open modes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <regex>
#include <sstream>

#include "link/errors/ErrorManager.h"
#include "link/log/FunctionLogger.h"
#include "support/FileSizeLimit.h"
#include "support/FreshProcess.h"
#include "support/SmallTmpfs.h"

namespace {

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The logger keeps to the error manager it is given, so errors is declared before log and outlives
// it. The path carries the test's name, which keeps tests that run side by side off each other's
// file.
class FunctionLoggerTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }
    ErrorManager errors;
    FunctionLogger log{errors};
    std::string path = ::testing::TempDir() + "calllog_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
};

TEST_F(FunctionLoggerTest, CallLineFormat) {
    log.openFile(path, "w");
    log.logStringParam("fileName", "c:\\trace.log");
    log.logStringParam("accessMode", "w");
    log.logFunctionCall("ImpSwitchInstrumentSpecific::OpenLogFile");
    log.logIntParam("a", 1);
    log.logBoolParam("b", true);
    log.logDoubleParam("c", 0.5);
    log.logDoubleParam("d", 1e6);
    log.logDoubleParam("e", 1234567.0);
    // Doubles are expected with six significant digits, as streams print them by default:
    // 1234567.0 becomes 1.23457e+06, while 0.1 stays 0.1.
    log.logDoubleParam("f", 0.1);
    log.logFunctionCall("X::Y");
    // The call before it used up the pending parameters, so this line ends after the four spaces.
    log.logFunctionCall("X::NoParams");
    log.closeFile();

    // Only the shape of the time can be checked, as the clock moves between runs.
    const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}";
    std::regex expected(
        "Function call:  " + stamp +
        "  ImpSwitchInstrumentSpecific::OpenLogFile    fileName = c:\\\\trace\\.log, accessMode = w\n"
        "Function call:  " +
        stamp +
        "  X::Y    a = 1, b = true, c = 0\\.5, d = 1e\\+06, e = 1\\.23457e\\+06, f = 0\\.1\n"
        "Function call:  " +
        stamp + "  X::NoParams    \n");
    std::string text = readFile(path);
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// A program may run under a locale of its own; the log is read by tools that expect one form.
TEST_F(FunctionLoggerTest, NumbersIgnoreTheProgramsLocale) {
    // Under this locale a plain stream would print 1234.5 as 1.234,5 and 1234567 as 1.234.567. The
    // grouping string is the byte 3, not the digit.
    struct CommaDecimals : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it. Streams take the global locale when they are
    // constructed, so it is set before the logger is made and put back before the checks.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    {
        FunctionLogger later{errors}; // made under the program's locale
        later.openFile(path, "w");
        later.logDoubleParam("r", 1234.5);
        later.logDoubleParam("s", 0.25);
        later.logIntParam("n", 1234567);
        later.logFunctionCall("X::Y");
    }
    std::locale::global(previous);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("X::Y    r = 1234.5, s = 0.25, n = 1234567\n"), std::string::npos) << text;
}

TEST_F(FunctionLoggerTest, TimeStampPadsTheDayWithAZero) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 6;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 1;
    // Lets mktime work out whether summer time applies, so that the local time stamped is 09:05:01
    // in any time zone. Months count from 0, which makes 11 December.
    tm.tm_isdst = -1;
    EXPECT_EQ(FunctionLogger::timeStamp(std::mktime(&tm)), "Sun Dec 06 09:05:01 2026");
}

// A parameter given while the log is closed must not turn up on the first line written after it
// opens.
TEST_F(FunctionLoggerTest, ClosedLogDropsEverythingAndForgetsParameters) {
    log.logIntParam("lost", 1);
    log.logFunctionCall("A::B");
    log.openFile(path, "w");
    log.logFunctionCall("A::C");
    log.closeFile();
    std::string text = readFile(path);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_NE(text.find("A::C    \n"), std::string::npos);
}

// A disk that fills up while the log is open: a line it had no room for is left out whole, and an
// error line before the next line that fits says how many are missing, in a log begun anew and in
// one appended to.
TEST_F(FunctionLoggerTest, LinesOnAFullDiskAreWholeOrAbsent) {
    struct Case {
        const char* mode;
        const char* before; // what the file holds when the log opens
    };
    for (Case c : {Case{"w", "an earlier session's line\n"}, Case{"a", "an earlier session's line\n"}}) {
        SCOPED_TRACE(c.mode);
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the log opens it.
        std::ofstream(path) << c.before;
        log.openFile(path, c.mode);
        log.logFunctionCall("A::Whole");
        {
            testsupport::FileSizeLimit disk;
            // A B::Lost line takes 54 bytes, so with 20 to spare a part of it could be written,
            // but no part may remain. The limit lasts for this block only, which lets the next
            // call fit.
            ASSERT_TRUE(disk.limitTo(std::filesystem::file_size(path) + 20));
            for (int i = 0; i < 3; ++i)
                log.logFunctionCall("B::Lost");
        }
        log.logFunctionCall("C::After");
        log.closeFile();
        const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}";
        // Mode "w" drops the earlier line and "a" keeps it in front. That line enters the regex
        // unescaped, so it must hold no special characters.
        const std::regex expected((c.mode == std::string("a") ? std::string(c.before) : std::string()) +
                                  "Function call:  " + stamp +
                                  "  A::Whole    \n"
                                  "Error:  Error writing file: 3 lines lost \\(File too large\\)\n"
                                  "Function call:  " +
                                  stamp + "  C::After    \n");
        const std::string text = readFile(path);
        EXPECT_TRUE(std::regex_match(text, expected)) << text;
    }
}

// The same on a file system that fills up: a small tmpfs of the test's own, filled by another
// file while the log is open, and freed again.
TEST(FunctionLogOnASmallTmpfs, LinesAreWholeOrAbsent) {
    // The work runs in a child process that executes the test below; an empty result means it
    // could not be run there, and the test is skipped.
    const auto child = testsupport::runWithASmallTmpfs("FunctionLogOnASmallTmpfsChild.*");
    if (!child) GTEST_SKIP() << testsupport::kNoSmallTmpfs;
    ASSERT_FALSE(child->hung);
    EXPECT_TRUE(child->passed()) << "status " << child->status;
}

TEST(FunctionLogOnASmallTmpfsChild, LinesAreWholeOrAbsent) {
    ZELTO_ONLY_IN_FRESH_PROCESS();
    // The process id keeps runs at the same time from mounting on one folder.
    const std::string folder = ::testing::TempDir() + "calllog-tmpfs-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(testsupport::mountSmallTmpfs(folder, 64 * 1024));
    {
        // Declared before the logger and so destroyed after it: the log file is closed before the
        // unmount, which an open file would keep busy.
        const testsupport::Unmount unmount{folder};
        const std::string path = folder + "/calls.log";
        ErrorManager errors;
        FunctionLogger log{errors};
        log.openFile(path, "w");
        log.logFunctionCall("A::Whole");
        const std::string filler = testsupport::fillUp(folder);
        // What is left of the log's last block still takes lines.
        const int fitted =
            testsupport::callsThatStillFit(path, 1000, [&] { log.logFunctionCall("A::Whole"); });
        // The attempt that ended the count above was refused too, so these two make the three lost
        // lines expected below.
        log.logFunctionCall("B::Lost");
        log.logFunctionCall("B::Lost");
        std::filesystem::remove(filler);
        log.logFunctionCall("C::After");
        log.closeFile();
        const std::string stamp = "[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}";
        const std::string whole = "Function call:  " + stamp + "  A::Whole    \n";
        std::string expected;
        // One more than fitted, for the line written before the disk was filled.
        for (int i = 0; i <= fitted; ++i)
            expected += whole;
        expected += "Error:  Error writing file: 3 lines lost \\(No space left on device\\)\n"
                    "Function call:  " +
                    stamp + "  C::After    \n";
        const std::string text = readFile(path);
        EXPECT_TRUE(std::regex_match(text, std::regex(expected))) << text;
    }
    std::filesystem::remove_all(folder);
}

struct OpenFailure {
    const char* mode;
    bool openFirst;
    std::uint32_t code;
};

// Modes are matched exactly, so "W" is refused like an unknown word. Opening a logger that is
// already open has a code of its own, even with a valid mode.
TEST_F(FunctionLoggerTest, OpenRefusals) {
    const OpenFailure cases[] = {{"W", false, 0x80044053},
                                 {"append", false, 0x80044053},
                                 {"", false, 0x80044053},
                                 {"w", true, 0x80044052}};
    for (const auto& c : cases) {
        // A new logger for each case keeps one case's open state out of the next.
        FunctionLogger fresh(errors);
        if (c.openFirst) fresh.openFile(path, "w");
        try {
            fresh.openFile(path, c.mode);
            // Reached only if the open didn't throw.
            ADD_FAILURE() << c.mode;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(c.code)) << c.mode;
            EXPECT_EQ(e.message, errors.formatMessage(e.code));
        }
    }
    try {
        log.openFile("/nonexistent-dir/x/y.log", "w");
        FAIL();
    } catch (const InternalException& e) {
        EXPECT_EQ(e.code, errorCode(0x80047002));
        EXPECT_EQ(e.message, "Cannot open file.");
    }
}

TEST_F(FunctionLoggerTest, WriteTruncatesAppendAppends) {
    log.openFile(path, "w");
    log.writeLine("one");
    log.closeFile();
    log.openFile(path, "a");
    log.writeLine("two");
    log.closeFile();
    EXPECT_EQ(readFile(path), "one\ntwo\n");
    // Opening with "w" empties the file even when nothing is written, which also leaves it empty
    // for the append below.
    log.openFile(path, "w");
    log.closeFile();
    EXPECT_EQ(readFile(path), "");

    SelfTestLogger selfTest(errors);
    selfTest.writeLine("dropped");
    selfTest.openFile(path, "a");
    selfTest.writeLine("report");
    // Read while selfTest is still open, so the line cannot owe its presence to a close.
    EXPECT_EQ(readFile(path), "report\n") << "every line reaches the file at once";
}

} // namespace
