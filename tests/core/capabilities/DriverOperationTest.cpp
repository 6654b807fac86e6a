/*
 * Exercises ImpZeltoInherentCapabilityDriverOperation through a TestProduct session, checking
 * returned codes, message texts and the values its getters write. The fixture starts with an
 * uninitialized session, so a test sees the unconnected state until it calls open(), which starts
 * a simulated one. A table of calls drives the connection checks, while the other tests follow
 * single properties through options, setters, bindings and the call log. Only the last test leaves
 * simulation and talks to an HTTP emulator.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/capabilities/ImpZeltoInherentCapabilityDriverOperation.h"
#include "core/session/SessionTestSupport.h"
#include "core/session/TestProduct.h"
#include "emulator/HttpEmulator.h"
#include "link/device/ClientManager.h"

namespace {

constexpr std::int32_t kNotConnected = errorCode(0x8004701D);

class DriverOperationTest : public ::testing::Test {
protected:
    // The DriverSetup value contains an equals sign and parentheses of its own; get_DriverSetup
    // must hand it back whole, as "slots=(3)".
    void open(const std::string& options = "Simulate=true, DriverSetup=slots=(3)") {
        session.Initialize("127.0.0.1", false, false, options);
    }

    // Declared before op, which keeps its address: the session is built first and destroyed last.
    TestProduct session;
    ImpZeltoInherentCapabilityDriverOperation op{&session};
};

// Every operation, called on a session that is not connected: the guarded ones refuse.
struct Call {
    const char* name;
    std::function<void(ImpZeltoInherentCapabilityDriverOperation&)> call;
    // True if the call must give kNotConnected without a connection; false if it must give 0 in
    // either state.
    bool guarded;
};

const std::vector<Call>& calls() {
    // Built once, on first use. The getter lambdas are mutable because each writes its answer into
    // its own captured copy of s or b, which no test reads.
    static const std::vector<Call> all = [] {
        std::string s;
        bool b = false;
        using Op = ImpZeltoInherentCapabilityDriverOperation;
        // The setters pass values that are accepted: true for InterchangeCheck or RecordCoercions
        // would be refused, and so would false for Simulate on a simulated session, yet the
        // connected pass expects 0 throughout.
        return std::vector<Call>{
            {"ClearInterchangeWarnings", [](Op& o) { o.ClearInterchangeWarnings(); }, false},
            {"GetNextCoercionRecord", [s](Op& o) mutable { o.GetNextCoercionRecord(s); }, false},
            {"GetNextInterchangeWarning", [s](Op& o) mutable { o.GetNextInterchangeWarning(s); }, false},
            {"InvalidateAllAttributes", [](Op& o) { o.InvalidateAllAttributes(); }, false},
            {"ResetInterchangeCheck", [](Op& o) { o.ResetInterchangeCheck(); }, false},
            {"get_DriverSetup", [s](Op& o) mutable { o.get_DriverSetup(s); }, true},
            {"get_IoResourceDescriptor", [s](Op& o) mutable { o.get_IoResourceDescriptor(s); }, true},
            {"get_LogicalName", [s](Op& o) mutable { o.get_LogicalName(s); }, false},
            {"get_InterchangeCheck", [b](Op& o) mutable { o.get_InterchangeCheck(b); }, false},
            {"put_InterchangeCheck", [](Op& o) { o.put_InterchangeCheck(false); }, false},
            {"get_Cache", [b](Op& o) mutable { o.get_Cache(b); }, false},
            {"put_Cache", [](Op& o) { o.put_Cache(true); }, false},
            {"get_QueryInstrumentStatus", [b](Op& o) mutable { o.get_QueryInstrumentStatus(b); }, true},
            {"put_QueryInstrumentStatus", [](Op& o) { o.put_QueryInstrumentStatus(true); }, true},
            {"get_RangeCheck", [b](Op& o) mutable { o.get_RangeCheck(b); }, false},
            {"put_RangeCheck", [](Op& o) { o.put_RangeCheck(true); }, false},
            {"get_RecordCoercions", [b](Op& o) mutable { o.get_RecordCoercions(b); }, false},
            {"put_RecordCoercions", [](Op& o) { o.put_RecordCoercions(false); }, false},
            {"get_Simulate", [b](Op& o) mutable { o.get_Simulate(b); }, true},
            {"put_Simulate", [](Op& o) { o.put_Simulate(true); }, true},
        };
    }();
    return all;
}

TEST_F(DriverOperationTest, ConnectedGuardBeforeInitializeAndAfterClose) {
    // Phase 0 runs before the first Initialize and phase 1 after a Close, so closing must bring
    // the refusals back and the same session must open a second time.
    for (int phase = 0; phase < 2; ++phase) {
        for (const Call& c : calls()) {
            const Outcome outcome = outcomeOf([&] { c.call(op); });
            EXPECT_EQ(outcome.code, c.guarded ? kNotConnected : 0) << c.name << " phase " << phase;
        }
        open();
        for (const Call& c : calls())
            EXPECT_EQ(outcomeOf([&] { c.call(op); }).code, 0) << c.name << " connected";
        session.Close();
    }
}

TEST_F(DriverOperationTest, ValuesComeFromTheOptions) {
    open("Simulate=true, QueryInstrStatus=true, RangeCheck=false, DriverSetup=slots=(3)");
    std::string text = "x";
    bool flag = false;
    op.get_DriverSetup(text);
    EXPECT_EQ(text, "slots=(3)");
    op.get_IoResourceDescriptor(text);
    EXPECT_EQ(text, "127.0.0.1");
    // text still holds the resource address here, so an empty result shows that the getter
    // assigned it.
    op.get_LogicalName(text);
    EXPECT_EQ(text, "");
    op.get_QueryInstrumentStatus(flag);
    EXPECT_TRUE(flag);
    // flag is true from the previous getter, so reading false proves that the option arrived; the
    // setter below then overrides it.
    op.get_RangeCheck(flag);
    EXPECT_FALSE(flag);
    op.put_RangeCheck(true);
    op.get_RangeCheck(flag);
    EXPECT_TRUE(flag);
    op.get_InterchangeCheck(flag);
    EXPECT_FALSE(flag);
}

TEST_F(DriverOperationTest, CacheSetBeforeInitializeIsLost) {
    bool cache = false;
    op.get_Cache(cache);
    EXPECT_TRUE(cache);
    op.put_Cache(false);
    op.get_Cache(cache);
    EXPECT_FALSE(cache);
    // These options do not mention Cache, and Initialize puts it back to true, discarding the
    // false set above.
    open();
    op.get_Cache(cache);
    EXPECT_TRUE(cache);
}

TEST_F(DriverOperationTest, InterchangeCheckAndRecordCoercionsRefuseTrue) {
    for (const char* property : {"InterchangeCheck", "RecordCoercions"}) {
        // The refusal names the property, not the put_ method, and needs no connection.
        const Outcome outcome = outcomeOf([&] {
            std::string(property) == "InterchangeCheck" ? op.put_InterchangeCheck(true)
                                                        : op.put_RecordCoercions(true);
        });
        EXPECT_EQ(outcome.code, errorCode(0x80047010));
        EXPECT_EQ(outcome.text,
                  std::string("Invalid value (true) for method ") + property + ", parameter val.");
    }
    // Starts as true so that false must come from the getter: the refused value was not stored.
    bool flag = true;
    op.get_RecordCoercions(flag);
    EXPECT_FALSE(flag);
}

TEST_F(DriverOperationTest, SimulatedSessionStaysSimulated) {
    open();
    const Outcome outcome = outcomeOf([&] { op.put_Simulate(false); });
    EXPECT_EQ(outcome.code, errorCode(0x80047062));
    EXPECT_EQ(outcome.text, "The simulation state cannot be changed.");
    // Setting the state the session already has is accepted; only the change to false is refused.
    EXPECT_EQ(op.put_Simulate(true), 0);
    bool simulate = false;
    op.get_Simulate(simulate);
    EXPECT_TRUE(simulate);
}

TEST_F(DriverOperationTest, BindingsReachTheOperations) {
    // Overrides one getter with a distinctive result, 7, to show that the RangeCheck binding makes
    // a virtual call even though the base class sets it up.
    class Derived : public ImpZeltoInherentCapabilityDriverOperation {
    public:
        using ImpZeltoInherentCapabilityDriverOperation::ImpZeltoInherentCapabilityDriverOperation;
        std::int32_t get_RangeCheck(bool& val) override {
            val = false;
            return 7;
        }
    } derived{&session};
    bool flag = true;
    EXPECT_EQ(derived.RangeCheck.get(flag), 7) << "the override runs";
    EXPECT_FALSE(flag);
    EXPECT_TRUE(derived.DriverSetup.readOnly());
    EXPECT_TRUE(derived.LogicalName.readOnly());
    EXPECT_FALSE(derived.Simulate.readOnly());
    // Works without open() because the Cache operations are not guarded.
    derived.Cache.set(false);
    derived.Cache.get(flag);
    EXPECT_FALSE(flag);
}

TEST_F(DriverOperationTest, SetterLogsItsValue) {
    const std::string path = ::testing::TempDir() + "driveroperation_setterlog.txt";
    session.functionLogger().openFile(path, "w");
    op.put_RangeCheck(true);
    // Closed before reading, so that the whole log is in the file.
    session.functionLogger().closeFile();
    const auto lines = linesOf(path);
    // Removed before the assertions, since a failing ASSERT_EQ leaves the test at once and would
    // leave the file behind.
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ImpZeltoInherentCapabilityDriverOperation::put_RangeCheck    val = true"),
              std::string::npos)
        << lines[0];
}

TEST(DriverOperationEmulatorTest, SessionOnHardwareMaySwitchSimulationOn) {
    // Declared before the session that connects to it, so it is still running when the session is
    // destroyed.
    emulator::HttpEmulator server;
    server.addCard("slot1_1");
    TestProduct session;
    ImpZeltoInherentCapabilityDriverOperation op{&session};
    ASSERT_EQ(outcomeOf([&] { session.Initialize(server.host(), false, false, ""); }).code, 0);
    // A session opened without simulation accepts both directions, unlike the simulated one above,
    // which refuses false.
    EXPECT_EQ(op.put_Simulate(true), 0);
    EXPECT_EQ(op.put_Simulate(false), 0);
    EXPECT_FALSE(session.clientManager->simulate) << "the link stays on the hardware";
}

} // namespace
