/*
 * Drives the session core through TestProduct and checks the life of a session: opening, refusal
 * of a second open, closing, opening again, and the clean-up after a failure. Initialize reads the
 * option string, opens the log files named in it, makes or reuses the device link and then calls
 * the product's hooks; the tests look at the state left behind at each of these stages. Log files
 * are read back only after the logger has closed them. Failures are compared as the code and text
 * that outcomeOf catches.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/session/SessionTestSupport.h"
#include "core/session/TestProduct.h"
#include "dds/StreamManager.h"
#include "link/device/ClientManager.h"
#include "link/device/HTTPClientManager.h"
#include "link/errors/InternalException.h"

namespace {

constexpr const char* kSimulated = "Simulate=true, DriverSetup=slots=(103)";

class SessionCoreTest : public ::testing::Test {
protected:
    // Removing a file that was never written merely returns an error, so tests without a log need
    // no special case.
    void TearDown() override {
        std::remove(logPath.c_str());
        std::remove(selfTestPath.c_str());
    }

    Outcome initialize(const std::string& options, bool reset = false) {
        return outcomeOf([&] { session.Initialize("127.0.0.1", false, reset, options); });
    }
    // The value starts as true, so a getter that wrote nothing would show up in a session that is
    // not open. The call itself must return 0 even before Initialize.
    bool initialized() {
        bool val = true;
        EXPECT_EQ(session.get_Initialized(val), 0);
        return val;
    }
    // Lower-case and blank-free: the option string is read after it lost both.
    std::string logPath = ::testing::TempDir() + "sessionlog_" + lowerName() + ".txt";
    // The test's name is part of the file name, which keeps one test from reading the log lines of
    // another.
    std::string selfTestPath = ::testing::TempDir() + "sessionselftest_" + lowerName() + ".txt";
    // The setup text is appended straight after the path, so it must be empty or begin with a
    // comma, as in ",nosuchkey=1".
    std::string withLog(const std::string& setup) const {
        return "Simulate=true, DriverSetup=slots=(103),logfile=" + logPath + setup;
    }

    // The fixture is built while its test is the current one, so the test info is already set when
    // the member initializers above call this. The cast to unsigned char is needed because tolower
    // is undefined for negative char values.
    static std::string lowerName() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    TestProduct session;
};

TEST_F(SessionCoreTest, SimulatedSessionOpensAndCloses) {
    EXPECT_FALSE(initialized());
    ASSERT_EQ(initialize(kSimulated, true).code, 0);
    EXPECT_TRUE(initialized());
    EXPECT_EQ(session.registrations, 1);
    EXPECT_EQ(session.resets, std::vector<bool>{true});
    ASSERT_NE(session.clientManager, nullptr);
    EXPECT_TRUE(session.clientManager->simulate);
    // Slot 103 from the options becomes the path SIM0/3/, just as 105 becomes SIM0/5/ in a later
    // test.
    EXPECT_EQ(session.clientManager->cardPaths, PathList{"SIM0/3/"});
    EXPECT_EQ(session.options.IoResourceDescriptor, "127.0.0.1");

    EXPECT_EQ(session.Close(), 0);
    EXPECT_FALSE(initialized());
    EXPECT_EQ(session.closes, 1);
    EXPECT_TRUE(session.clientManager->cardPaths.empty()) << "Close resets the link";
    EXPECT_EQ(session.clientManager->getTarloClient(), nullptr);

    ASSERT_EQ(initialize(kSimulated).code, 0) << "a closed session opens again";
    // The first open asked for a reset and the second did not; the hook must receive the flag of
    // its own call.
    EXPECT_EQ(session.resets, (std::vector<bool>{true, false}));
}

TEST_F(SessionCoreTest, SecondInitializeIsRefusedAndChangesNothing) {
    ASSERT_EQ(initialize(withLog("")).code, 0);
    const ClientManager* link = session.clientManager.get();
    // Asks for the opposite of the running session, so an option that leaked through would be
    // visible in options.Simulate.
    const Outcome second = initialize("Simulate=false");
    EXPECT_EQ(second.code, errorCode(0x80047061));
    EXPECT_EQ(second.text, "The driver is already initialized.");
    EXPECT_TRUE(initialized());
    EXPECT_TRUE(session.options.Simulate) << "the options stay as they were";
    EXPECT_EQ(session.clientManager.get(), link);
    EXPECT_EQ(session.registrations, 1);
    // Close also closes the log, which completes the file before it is read.
    session.Close();

    const auto lines = linesOf(logPath);
    EXPECT_EQ(linesWith(lines, "ImpZeltoInherent::Initialize").size(), 1u) << "no call line for the refusal";
    EXPECT_EQ(linesWith(lines, "Error:  The driver is already initialized.").size(), 1u);
}

TEST_F(SessionCoreTest, CloseOfANeverInitializedSessionIsRefusedAndLogged) {
    // Without an Initialize no option string has named a log file, so the test opens one by hand
    // to see what the refused Close writes.
    session.functionLogger().openFile(logPath, "w");
    const Outcome outcome = outcomeOf([&] { session.Close(); });
    EXPECT_EQ(outcome.code, errorCode(0x8004701D));
    EXPECT_EQ(outcome.text, "A connection to the instrument has not been established.");
    // The refusal comes before the CloseDevice hook.
    EXPECT_EQ(session.closes, 0);
    session.functionLogger().closeFile();

    const auto lines = linesOf(logPath);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("ImpZeltoInherent::Close"), std::string::npos);
    EXPECT_EQ(lines[1], "Error:  A connection to the instrument has not been established.");
}

TEST_F(SessionCoreTest, InitializeLogsItsParametersOnceTheLogIsOpen) {
    ASSERT_EQ(initialize(withLog("")).code, 0);
    ASSERT_EQ(session.Close(), 0);

    const auto lines = linesOf(logPath);
    // Exactly two lines: the open and the close write one call line each, and nothing done inside
    // them adds another.
    ASSERT_EQ(lines.size(), 2u);
    // The log file is named in the very call being logged, so this line can be written only after
    // the options have been read. The text compared stops at Simulate=true because the rest of the
    // string holds the path of the log.
    EXPECT_NE(lines[0].find("ImpZeltoInherent::Initialize    resourceName = 127.0.0.1, idQuery = false, "
                            "reset = false, optionString = Simulate=true"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("ImpZeltoInherent::Close"), std::string::npos);
}

TEST_F(SessionCoreTest, GetInitializedWritesItsCallLine) {
    ASSERT_EQ(initialize(withLog("")).code, 0);
    initialized();
    session.Close();
    EXPECT_EQ(linesWith(linesOf(logPath), "ImpZeltoInherent::get_Initialized").size(), 1u);
}

// An option string that must be refused, with the plain unsigned code, which the test passes
// through errorCode, and the full text of the error.
struct OptionConflict {
    const char* options;
    std::uint32_t code;
    const char* text;
};

class OptionConflictTest : public SessionCoreTest, public ::testing::WithParamInterface<OptionConflict> {};

TEST_P(OptionConflictTest, IsRefusedBeforeAnyDeviceLink) {
    const Outcome outcome = initialize(GetParam().options);
    EXPECT_EQ(outcome.code, errorCode(GetParam().code));
    EXPECT_EQ(outcome.text, GetParam().text);
    // The null client manager shows that the options are judged before a link is made. A fresh
    // session is needed for this, because a link stays once it exists.
    EXPECT_EQ(session.clientManager, nullptr);
    EXPECT_FALSE(initialized());
    EXPECT_TRUE(session.resets.empty());
}

constexpr const char* kPcie =
    "The value of DDSControl (True) conflicts with the value of PreferPCIeConnection (True).";
constexpr const char* kSimulate =
    "The value of DDSControl (True) conflicts with the value of Simulate (True).";
constexpr const char* kNoDdsData = "An internal error has occurred: DDSData is currently not supported.";

// The third row breaks several rules at once and shows their order: the PCIe conflict is reported
// ahead of the one with Simulate and of the missing DDS data. DDSData, DDSConnection and
// PreferDDSConnection lead to the same refusal.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionConflictTest,
    ::testing::Values(
        OptionConflict{"DriverSetup=DDSControl=true,PreferPCIeConnection=true", 0x80044017, kPcie},
        OptionConflict{"Simulate=true, DriverSetup=DDSControl=true", 0x80044017, kSimulate},
        OptionConflict{"Simulate=true, DriverSetup=DDSControl=true,PreferPCIeConnection=true,DDSData=true",
                       0x80044017, kPcie},
        OptionConflict{"DriverSetup=DDSData=true", 0x80044000, kNoDdsData},
        OptionConflict{"DriverSetup=DDSConnection=true", 0x80044000, kNoDdsData},
        OptionConflict{"DriverSetup=PreferDDSConnection=true", 0x80044000, kNoDdsData},
        // No DDS participant can be made in this build.
        OptionConflict{"DriverSetup=DDSControl=true", 0x80044000,
                       "An internal error has occurred: DDS failed to initialize."}));

TEST_F(SessionCoreTest, PreferPCIeFollowsTheLatestInitialize) {
    ASSERT_EQ(initialize("Simulate=true, DriverSetup=slots=(103),PreferPCIeConnection=true").code, 0);
    EXPECT_TRUE(session.streamManager->preferPCIe);
    session.Close();
    // This option string does not name PreferPCIeConnection, so the true of the first open must
    // not carry over.
    ASSERT_EQ(initialize(kSimulated).code, 0);
    EXPECT_FALSE(session.streamManager->preferPCIe);
}

TEST_F(SessionCoreTest, TheFirstDeviceLinkStaysForTheLifeOfTheCore) {
    ASSERT_EQ(initialize(kSimulated).code, 0);
    const ClientManager* link = session.clientManager.get();
    ASSERT_NE(dynamic_cast<const HTTPClientManager*>(link), nullptr);
    session.Close();

    // The conflict check still runs although a link exists, and its refusal leaves the session
    // ready for the next open.
    EXPECT_EQ(initialize("Simulate=true, DriverSetup=DDSControl=true").code, errorCode(0x80044017));
    ASSERT_EQ(initialize("Simulate=true, DriverSetup=slots=(105)").code, 0);
    EXPECT_EQ(session.clientManager.get(), link);
    // The link is the same object, but its card paths follow the new slots.
    EXPECT_EQ(session.clientManager->cardPaths, PathList{"SIM0/5/"});
}

TEST_F(SessionCoreTest, LogFilesOpenOnlyOnceTheWholeStringIsAccepted) {
    // The log file stands before the unknown key and is valid by itself. It must still not be
    // created, as the string is refused as a whole.
    const Outcome outcome = initialize(withLog(",nosuchkey=1"));
    EXPECT_EQ(outcome.code, errorCode(0x8004704B));
    EXPECT_TRUE(linesOf(logPath).empty());
    EXPECT_FALSE(session.functionLogger().isOpen());
}

TEST_F(SessionCoreTest, FailedStartUpGivesBackItsLogFiles) {
    const std::string options = withLog(",selftestlogfile=" + selfTestPath);
    // The hook runs after both log files have been opened, so its exception forces the start-up to
    // undo that step.
    session.onInitializeDevice = [&] {
        throw InternalException(errorCode(0x80044051),
                                session.errorManager().formatMessage(errorCode(0x80044051)));
    };
    EXPECT_EQ(initialize(options).code, errorCode(0x80044051));
    EXPECT_FALSE(initialized());
    EXPECT_FALSE(session.functionLogger().isOpen());
    EXPECT_FALSE(session.selfTestLogger().isOpen());

    session.onInitializeDevice = nullptr;
    EXPECT_EQ(initialize(options).code, 0) << "the same log files may be named again";
    EXPECT_TRUE(session.functionLogger().isOpen());
    session.Close();
}

// The same file is already open when Initialize wants it, which fails the call. Its clean-up may
// close only what it opened itself, so the caller's log stays open.
TEST_F(SessionCoreTest, LogFileLeftOpenByTheCallerIsNotClosedByAFailure) {
    session.functionLogger().openFile(logPath, "w");
    EXPECT_EQ(initialize(withLog("")).code, errorCode(0x80044052));
    EXPECT_TRUE(session.functionLogger().isOpen());
}

TEST_F(SessionCoreTest, CloseGoesOnWhenTheDevicesFailToClose) {
    ASSERT_EQ(initialize(withLog("")).code, 0);
    // The exception from the product is swallowed: Close still answers 0, closes the log and
    // resets the link, so a lost card cannot keep the session open.
    session.onCloseDevice = [] { throw std::runtime_error("card gone"); };
    EXPECT_EQ(session.Close(), 0);
    EXPECT_FALSE(initialized());
    EXPECT_FALSE(session.functionLogger().isOpen());
    EXPECT_TRUE(session.clientManager->cardPaths.empty());
}

TEST_F(SessionCoreTest, TarloTimeOutIsSetOnlyWhenAsked) {
    ASSERT_EQ(initialize(kSimulated).code, 0);
    // The time-out of a link for which the option was never given; the number in the option is
    // then taken as milliseconds.
    EXPECT_EQ(session.clientManager->getTarloTimeoutMs(), 25000);
    session.Close();
    ASSERT_EQ(initialize("Simulate=true, DriverSetup=slots=(103),LurakTimeout=5000").code, 0);
    EXPECT_EQ(session.clientManager->getTarloTimeoutMs(), 5000);
}

TEST_F(SessionCoreTest, QualifyName) {
    EXPECT_EQ(session.QualifyName("  ch1 "), "ch1") << "no device link yet";
    ASSERT_EQ(initialize("Simulate=true, DriverSetup=slots=(3)").code, 0);
    // With the single slot 3, a bare name gets the prefix 3!. White space is cut at both ends but
    // kept inside, a name that already holds ! stays as it is, and a blank name becomes empty
    // without a prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"  ch1 ", "3!ch1"},    {"2!ch1", "2!ch1"}, {"   ", ""}, {"", ""},
        {"\tch 1\n", "3!ch 1"}, {"a!b", "a!b"}};
    for (const auto& [name, qualified] : cases)
        EXPECT_EQ(session.QualifyName(name), qualified) << '"' << name << '"';
    session.Close();

    ASSERT_EQ(initialize("Simulate=true, DriverSetup=slots=(3,4)").code, 0);
    // With two slots there is no single card to name, so the name is only trimmed.
    EXPECT_EQ(session.QualifyName(" ch1"), "ch1");
    // The number is used whole, not cut down to its last digit as in the simulated card path.
    EXPECT_EQ(instrumentNamePrefix(305), "305!");
}

} // namespace
