/*
 * Runs sessions of the switch driver against three emulated object cards and checks start-up,
 * reset and the error query. The constructor serves an error queue, a module definition and an
 * empty coil image for each card, which Initialize reads. Errors pushed to a queue come back
 * either through ErrorQuery, which goes round the cards from a remembered cardIndex, or as the
 * failure of Initialize itself when a card announces one during the reset. Scripted replies
 * replace the normal answer of a card until clearScripts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/capabilities/zeltoInherentCapabilityUtility.h"
#include "core/session/HttpScripts.h"
#include "core/session/SessionTestSupport.h"
#include "emulator/CoilCard.h"
#include "emulator/ErrorQueueCard.h"
#include "emulator/HttpEmulator.h"
#include "link/device/ClientManager.h"
#include "switch/driver/ImpSwitch.h"
#include "switch/driver/ImpSwitchUtility.h"
#include "switch/loading/TestDefinitions.h"
#include "switch/model/ImpSwitchState.h"

namespace {

// Holds a driver that is created but not initialized, so that a test can fill the queues and
// script replies before it opens the session.
class SwitchDriverEmulatorTest : public ::testing::Test {
protected:
    SwitchDriverEmulatorTest() {
        for (const char* name : {"slot1_1", "slot1_2", "slot1_3"}) {
            queues.emplace_back(server.addCard(name));
            loadingtest::serveTestDefinition(server.card(name));
            emulator::CoilCard(0).serve(server.card(name)); // answers the coil read-back at start-up
        }
    }

    Outcome initialize(bool reset = false, const std::string& options = "Cache=false") {
        return outcomeOf([&] { lib->Initialize(server.host(), false, reset, options); });
    }
    // Folds two kinds of result into one. If the call itself fails, its error is returned;
    // otherwise the code and text that the query read from a card are. A test thus sees a network
    // error and a queued error in the same form.
    Outcome errorQuery() {
        Outcome result;
        const Outcome call = outcomeOf([&] { lib->Utility->ErrorQuery(result.code, result.text); });
        return call.code != 0 ? call : result;
    }
    // The cast gives access to cardIndex, which the tests follow to see where the next query
    // starts.
    ImpSwitchUtility& utility() { return static_cast<ImpSwitchUtility&>(*lib->Utility); }
    // Requests to several cards run at once: their order is not kept.
    std::multiset<std::string> targetsOf(const std::string& method) {
        // A multiset keeps duplicates, so a request sent twice to the same target fails the
        // comparison, while the order of arrival does not matter.
        std::multiset<std::string> targets;
        for (const auto& request : server.requests())
            if (request.method == method) targets.insert(request.target);
        return targets;
    }

    emulator::HttpEmulator server;
    std::vector<ErrorQueueCard> queues;
    std::unique_ptr<LibSwitch> lib{LibSwitch::Create()};
};

TEST_F(SwitchDriverEmulatorTest, ObjectCardsAreResetThroughTheirCommonGroup) {
    ASSERT_EQ(initialize(false).code, 0);
    EXPECT_TRUE(targetsOf("PUT").empty()) << "without reset nothing is written";
    server.clearLog();
    EXPECT_EQ(lib->Utility->Reset(), 0);
    // Every card's scan is stopped, every card is reset, then gets the all-open coil image.
    std::multiset<std::string> resets;
    // Three cards with four keys each make twelve writes.
    for (const char* card : {"slot1_1", "slot1_2", "slot1_3"})
        for (const char* key :
             {"switch/scan/abort", "switch/scan/clear", "common/reset", "switch/coil_states"})
            resets.insert(std::string("/card/") + card + "/" + key);
    EXPECT_EQ(targetsOf("PUT"), resets);

    server.clearLog();
    // The override is entered under one key, 101, yet a reset then writes enforce_relay_state as
    // false to all three cards: fifteen writes in all.
    static_cast<ImpSwitch&>(*lib).overrideDcfFiles[101] = "own.dcf";
    EXPECT_EQ(lib->Utility->Reset(), 0);
    std::multiset<std::string> withOverride = resets;
    for (const char* card : {"slot1_1", "slot1_2", "slot1_3"}) {
        withOverride.insert(std::string("/card/") + card + "/debug/enforce_relay_state");
        EXPECT_EQ(server.card(card).value("debug/enforce_relay_state"), jboe::Object(false));
    }
    EXPECT_EQ(targetsOf("PUT"), withOverride);
}

TEST_F(SwitchDriverEmulatorTest, ErrorQueryRotatesOverTheCards) {
    // The second card gets two entries and the third card one, to show that a query takes one
    // entry and moves on rather than emptying a queue first.
    queues[1].push(0x80047059);
    queues[1].push(0x80044017, {"a", "b", "c", "d"});
    queues[2].push(0x80047001, {"ignored"});
    ASSERT_EQ(initialize().code, 0);

    const Outcome first = errorQuery();
    EXPECT_EQ(first.code, errorCode(0x80047059));
    EXPECT_EQ(first.text, "Unexpected response from instrument.");
    // The index moves to the card after the one that gave the entry, here from card 1 to card 2.
    EXPECT_EQ(utility().cardIndex, 2);
    const Outcome second = errorQuery();
    EXPECT_EQ(second.code, errorCode(0x80047001));
    EXPECT_EQ(second.text, "Instrument error detected. Use ErrorQuery() to determine the error(s).")
        << "a text without a place ignores the insert";
    // Card 2 gave this entry, and 2 + 1 wraps round to 0 with three cards.
    EXPECT_EQ(utility().cardIndex, 0);
    // Card 0 has nothing, so the query goes on to card 1 and finds its second entry there.
    const Outcome third = errorQuery();
    EXPECT_EQ(third.code, errorCode(0x80044017));
    EXPECT_EQ(third.text, "The value of a (b) conflicts with the value of c (d).");
    const Outcome none = errorQuery();
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.text, "Success");
    // The index was 2 after the third query. With all queues empty the search passes cards 2, 0
    // and 1 and leaves it at 2.
    EXPECT_EQ(utility().cardIndex, 2) << "a full round ends where it began";
}

// A queue entry that breaks the expected form, with the code and text the query must still produce
// from it.
struct MalformedEntry {
    const char* name;
    // A function rather than a value, so the entry is built inside the running test and not when
    // the parameters are registered.
    std::function<jboe::Object()> entry;
    std::uint32_t code;
    const char* text;
};

class MalformedEntryEmulatorTest : public SwitchDriverEmulatorTest,
                                   public ::testing::WithParamInterface<MalformedEntry> {};

TEST_P(MalformedEntryEmulatorTest, NeverFailsTheQuery) {
    // The entry sits in the first queue, so the query that reports it must leave the index at 1.
    queues[0].push(GetParam().entry());
    ASSERT_EQ(initialize().code, 0);
    const Outcome outcome = errorQuery();
    EXPECT_EQ(outcome.code, errorCode(GetParam().code));
    EXPECT_EQ(outcome.text, GetParam().text);
    EXPECT_EQ(utility().cardIndex, 1) << "the card gave an entry";
}

jboe::Object entryWith(const char* member, const jboe::Object& value, std::int64_t code = 0x80044017) {
    jboe::Object entry;
    entry["error_code"] = jboe::Object(code);
    // Set after the code, so passing "error_code" as the member replaces the number. The case
    // codeIsText depends on this order.
    entry[member] = value;
    return entry;
}

jboe::Object texts(std::initializer_list<jboe::Object> items) {
    return listingOf(items);
}

// Without a usable code the query falls back to 0x80047059. With a valid code the entry keeps it,
// and trouble in the arguments shows in the text alone: missing arguments leave the places empty,
// one that is not text empties them all, even the valid "a", and of six arguments the last two are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Entries, MalformedEntryEmulatorTest,
    ::testing::Values(MalformedEntry{"codeIsText", [] { return entryWith("error_code", jboe::Object("x")); },
                                     0x80047059, "Unexpected response from instrument."},
                      MalformedEntry{"notAnObject", [] { return jboe::Object(5); }, 0x80047059,
                                     "Unexpected response from instrument."},
                      MalformedEntry{"noArgs", [] { return entryWith("other", jboe::Object(1)); }, 0x80044017,
                                     "The value of  () conflicts with the value of  ()."},
                      MalformedEntry{"argNotText",
                                     [] {
                                         return entryWith("args", texts({"a", jboe::Object(2)}));
                                     },
                                     0x80044017, "The value of  () conflicts with the value of  ()."},
                      MalformedEntry{"sixArgs",
                                     [] {
                                         return entryWith("args", texts({"a", "b", "c", "d", "e", "f"}));
                                     },
                                     0x80044017, "The value of a (b) conflicts with the value of c (d)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitchDriverEmulatorTest, CardIndexWrapsWhenALaterSessionHasFewerCards) {
    queues[2].push(0x80047059);
    ASSERT_EQ(initialize().code, 0);
    // Points at the third card. The next session has a single card, so this index would lie
    // outside its list unless the query wraps it.
    utility().cardIndex = 2;
    lib->Close();

    emulator::HttpEmulator small;
    ErrorQueueCard only(small.addCard("slot1_1"));
    loadingtest::serveTestDefinition(small.card("slot1_1"));
    emulator::CoilCard(0).serve(small.card("slot1_1"));
    only.push(0x80047001);
    ASSERT_EQ(outcomeOf([&] { lib->Initialize(small.host(), false, false, "Cache=false"); }).code, 0);
    // The single card is reached and its entry returned, despite the index set for the larger
    // session.
    EXPECT_EQ(errorQuery().code, errorCode(0x80047001));
}

TEST_F(SwitchDriverEmulatorTest, CardErrorDuringStartUpIsTheErrorOfInitialize) {
    // The reset is answered with "accepted, look at the queue".
    server.script("/card/slot1_2/common/reset", scriptedStatus(202));
    // The status 202 merely announces an error; the code and text reported by Initialize come from
    // this entry.
    queues[1].push(0x80044017, {"a", "b", "c", "d"});
    const Outcome outcome = initialize(true);
    EXPECT_EQ(outcome.code, errorCode(0x80044017));
    EXPECT_EQ(outcome.text, "The value of a (b) conflicts with the value of c (d).");
    const ImpSwitch& driver = static_cast<ImpSwitch&>(*lib);
    EXPECT_TRUE(driver.switchState->modules.empty()) << "the devices were closed";
    // Starts as true, so that the check below fails if the getter does not write to it.
    bool initialized = true;
    lib->get_Initialized(initialized);
    EXPECT_FALSE(initialized);

    // The script still answers 202, but the first attempt took the one entry from the queue. With
    // nothing to fetch, the general instrument error is reported instead of success.
    const Outcome silent = initialize(true);
    EXPECT_EQ(silent.code, errorCode(0x80047001)) << "an announced error that the queue does not hold";
    EXPECT_EQ(silent.text, "Instrument error detected. Use ErrorQuery() to determine the error(s).");

    server.clearScripts();
    // The two failed attempts leave the driver fit for use: the same object opens normally once
    // the card answers as usual.
    EXPECT_EQ(initialize(true).code, 0);
}

TEST_F(SwitchDriverEmulatorTest, ErrorQueryNeedsAConnection) {
    // No Initialize has run, so the query fails before it could look at a card; errorQuery returns
    // that failure of the call.
    EXPECT_EQ(errorQuery().code, errorCode(0x8004701D));
}

TEST_F(SwitchDriverEmulatorTest, ErrorQueryReportsAFailedReadAsANetworkError) {
    ASSERT_EQ(initialize().code, 0);
    // The query reads the count of the first card's queue first, so the failure hits it before any
    // other card is asked.
    server.script("/card/slot1_1/common/error_queue/count", scriptedStatus(500));
    EXPECT_EQ(errorQuery().code, errorCode(0x80044001));
    // Not moving on means the next query asks the same card again, so an entry waiting there is
    // not passed over.
    EXPECT_EQ(utility().cardIndex, 0) << "the index stays at the card that failed";
}

} // namespace
