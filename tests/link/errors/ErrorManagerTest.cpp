/*
 * Checks how error codes become text, exceptions and log lines. ErrorManager looks a code up in
 * the message tables, fills the inserts into the text it finds, and raises the result as a
 * Wardek::ZeltoException. When a call log is attached and its file is open, the raised error is
 * written there as well. Other tests pin the contents of the tables, the rule that a registered
 * text is not replaced, and what an empty error queue reports.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "link/errors/ErrorManager.h"
#include "link/errors/MessageTables.h"
#include "link/errors/ZeltoException.h"
#include "link/log/FunctionLogger.h"

namespace {

struct FormatCase {
    std::uint32_t code;
    std::vector<std::string> inserts;
    std::string expected;
};

class ErrorTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ErrorTextTest, FormatsTextOfEachTable) {
    ErrorManager errors;
    const auto& c = GetParam();
    std::vector<std::string> a = c.inserts;
    // formatMessage is given five inserts here, so shorter lists are padded with empty strings.
    // That is why 0x80044000 without inserts ends in ": ." while surplus inserts leave no trace.
    a.resize(5);
    EXPECT_EQ(errors.formatMessage(errorCode(c.code), a[0], a[1], a[2], a[3], a[4]), c.expected);
}

// Codes without a row of their own take different ways out: 0x80028001 gets a text that quotes the
// code itself, while 0x12345678 gets "(undefined error)".
INSTANTIATE_TEST_SUITE_P(
    Lookup, ErrorTextTest,
    ::testing::Values(
        FormatCase{0x00000000, {}, "Success"},
        FormatCase{0x80047012, {"Foo"}, "Does not support this class-compliant feature: property Foo"},
        FormatCase{0x80044000, {"x"}, "An internal error has occurred: x."},
        FormatCase{0x80044000, {}, "An internal error has occurred: ."},
        FormatCase{0x80044304, {"a", "b", "c", "d"}, "The route from a, b to c, d is not a valid route."},
        FormatCase{0x80044000, {"x", "extra", "more", "and", "five"}, "An internal error has occurred: x."},
        FormatCase{0xBAAD001A, {}, "Network timeout."},
        FormatCase{0xBAADF00D, {}, "Operation is not supported on this resource."},
        FormatCase{0xFFFF401E, {"read"}, "IO error: read."},
        FormatCase{0x80018025, {}, "Front Panel Open signal is Active."},
        FormatCase{0x80010008, {}, "No explicit path exists between the channels."},
        FormatCase{0x80028001, {}, "Instrument reported error 0x80028001."},
        FormatCase{0x12345678, {}, "(undefined error)"},
        // Common map wins over the switch-class text that Initialize registers later.
        FormatCase{0x80041001, {}, "Trigger source is not set to software trigger"},
        // A "%" that is not an insert is copied, never interpreted.
        FormatCase{0x80047010, {"100%d", "M", "p"}, "Invalid value (100%d) for method M, parameter p."}));

// The sizes are pinned, so adding or removing a row means changing the number here too.
TEST(ErrorTablesTest, RowCounts) {
    EXPECT_EQ(messages::commonRows().size(), 53u);
    EXPECT_EQ(messages::driverRows().size(), 94u);
    EXPECT_EQ(messages::deviceStatusRows().size(), 519u);
    EXPECT_EQ(messages::classStatusRows().size(), 38u);
    // A set drops repeats, so two rows with the same code would leave it smaller than 519.
    std::set<ErrorCode> device;
    for (const auto& row : messages::deviceStatusRows()) device.insert(row.code);
    EXPECT_EQ(device.size(), 519u) << "device status codes must be unique";
    EXPECT_EQ(messages::deviceStatusRows().front().code, errorCode(0xFFFF401E));
}

TEST(ErrorTablesTest, NoTextIsEmpty) {
    // The code is printed in hexadecimal so that a failing row can be found in its table.
    for (auto* table : {&messages::commonRows(), &messages::driverRows(), &messages::deviceStatusRows(),
                        &messages::classStatusRows()})
        for (const auto& row : *table) EXPECT_STRNE(row.text, "") << std::hex << row.code;
}

// The first code already has a built-in text, which wins over the added one. The second code is
// new, so its first text is taken and a later one for the same code is ignored.
TEST(ErrorManagerTest, AddMessageNeverOverwrites) {
    ErrorManager errors;
    errors.addMessage(errorCode(0x80041001), "The trigger source is not set to software trigger.");
    EXPECT_EQ(errors.formatMessage(errorCode(0x80041001)), "Trigger source is not set to software trigger");
    errors.addMessage(errorCode(0x80042001), "New %s text");
    errors.addMessage(errorCode(0x80042001), "Second text");
    EXPECT_EQ(errors.formatMessage(errorCode(0x80042001), "class"), "New class text");
}

TEST(ErrorManagerTest, ThrowFormattedRaisesOutwardException) {
    ErrorManager errors;
    try {
        errors.throwFormatted(errorCode(0x80044000), "boom");
        FAIL();
    } catch (const Wardek::ZeltoException& e) {
        EXPECT_EQ(e.code(), errorCode(0x80044000));
        EXPECT_EQ(e.text(), "An internal error has occurred: boom.");
    }
}

// The logger is built on the error manager, and the manager is then handed the logger's address,
// so both must exist while errors are raised.
TEST(ErrorManagerTest, RaisedErrorsAreWrittenToTheOpenCallLog) {
    ErrorManager errors;
    FunctionLogger log(errors);
    errors.setCallLog(&log);
    // Closed log: nothing written, still throws.
    EXPECT_THROW(errors.throwFormatted(errorCode(0x80044003)), Wardek::ZeltoException);

    std::string path = ::testing::TempDir() + "errlog.txt";
    log.openFile(path, "w");
    EXPECT_THROW(errors.throwFormatted(errorCode(0x80044003)), Wardek::ZeltoException);
    // The label follows the top bit of the code: 0x80044003 has it set and is logged as "Error:",
    // while 0x00044000 has it clear and is logged as "Warning:". Both are thrown all the same.
    EXPECT_THROW(errors.throwException(InternalException(errorCode(0x00044000), "careful")), Wardek::ZeltoException);
    // The file is read while the log is still open, so each line must have reached the file by the
    // time the throw is caught.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Error:  Timeout exceeded.\nWarning:  careful\n");
    log.closeFile();
    std::remove(path.c_str());
}

TEST(ErrorManagerTest, EmptyQueues) {
    ErrorManager errors;
    // The starting values differ from the expected ones, which shows that popError writes both
    // outputs even when there is nothing to pop.
    ErrorCode code = -1;
    std::string message = "x";
    errors.popError(code, message);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "Success");
    EXPECT_EQ(errors.checkAsyncErrors(), 0);
    errors.clearErrors();
    errors.popError(code, message);
    EXPECT_EQ(code, 0);
}

} // namespace
