// The self-test and front-panel-open interfaces of the driver object on emulated object-protocol
// cards: what the COM caller sees of the cards' answers, agreements and disagreements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/DriverFixture.h"
#include "emulator/CoilCard.h"
#include "emulator/HttpEmulator.h"
#include "emulator/IdentityCard.h"
#include "switch/loading/TestDefinitions.h"

namespace {

using fwtest::TakeErrorInfo;

// A test first calls openCards, which fills the emulated server and connects the fixture's driver
// to it, then changes the cards' answers with setOnCards while the session stays open.
class InstrumentSpecificCardsEmulatorTest : public drvtest::DriverFixture {
protected:
    // Cards are named slot1_1, slot1_2 and so on, and must stand in the server before open,
    // because Initialize reads an identity from them.
    void openCards(std::size_t cards) {
        for (std::size_t i = 1; i <= cards; ++i) {
            auto& card = server.addCard("slot1_" + std::to_string(i));
            loadingtest::serveTestDefinition(card);
            emulator::CoilCard(1).serve(card);
            // Initialize identifies the instrument from every card.
            emulator::setIdentity(card, emulator::ObjectIdentity{});
        }
        // With the cache off, a getter asks the cards again, so values set after the connection
        // are the ones seen.
        ASSERT_EQ(open("Cache=false", server.host().c_str()), S_OK) << TakeErrorInfo().description;
    }
    // Gives one value per card in order: values[0] goes to slot1_1, which the merged texts call
    // 101, and values[1] to slot1_2, called 102.
    void setOnCards(const std::string& key, const std::vector<jboe::Object>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            server.card("slot1_" + std::to_string(i + 1)).setValue(key, values[i]);
    }

    emulator::HttpEmulator server;
};

TEST_F(InstrumentSpecificCardsEmulatorTest, SelfTestStatusMessageAndReportComeFromTheCards) {
    openCards(2);
    auto selfTest = as<IZeltoSwitchInstrumentSpecificSelfTest>();
    ASSERT_EQ(selfTest->Initiate(), S_OK) << TakeErrorInfo().description;

    setOnCards("common/self_test/status", {jboe::Object(2), jboe::Object(1)});
    setOnCards("common/self_test/message", {jboe::Object("busy"), jboe::Object("bad")});
    LONG status = -1;
    // The argument goes in holding a string, as from a caller that reuses its variable, so the
    // call has to replace it rather than only fill a null.
    BSTR message = SysAllocString(u"replaced and freed");
    ASSERT_EQ(selfTest->GetStatus(&status, &message), S_OK) << TakeErrorInfo().description;
    // The cards differ here, 2 and 1, and the call still succeeds: the status is merged, not
    // checked for agreement as the front-panel-open readings are.
    EXPECT_EQ(status, 2) << "a running card outweighs a failed one";
    EXPECT_EQ(take(message), R"({"101": "busy", "102": "bad"})");

    setOnCards("common/self_test/report", {jboe::Object("r1"), jboe::Object("r2")});
    BSTR report = nullptr;
    ASSERT_EQ(selfTest->get_Report(&report), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(take(report), R"({"101": "r1", "102": "r2"})");
}

TEST_F(InstrumentSpecificCardsEmulatorTest, FrontPanelOpenReadingsNeedEveryCardToAgree) {
    openCards(2);
    auto fp = as<IZeltoSwitchInstrumentSpecificFPOpen>();
    setOnCards("switch/fp_open/enabled", {jboe::Object(true), jboe::Object(true)});
    setOnCards("switch/fp_open/detection", {jboe::Object(1003), jboe::Object(1003)});
    VARIANT_BOOL enabled = 0;
    ZeltoSwitchDetectionEnum detection{};
    ASSERT_EQ(fp->get_Enabled(&enabled), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(enabled, VARIANT_TRUE);
    ASSERT_EQ(fp->get_Detection(&detection), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(detection, 1003);

    // With 1 on one card and 0 on the other there is no single answer, so the reading fails
    // instead of picking a card.
    setOnCards("switch/fp_open/latched_status", {jboe::Object(1), jboe::Object(0)});
    LONG latched = 42;
    EXPECT_EQ(fp->get_LatchedStatus(&latched), static_cast<HRESULT>(0x80044050u));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: Virtual instrument not consistent across slots.");

    // A setting reaches every card, unchecked against the enumeration.
    ASSERT_EQ(fp->put_Detection(ZeltoSwitchDetectionHigh), S_OK) << TakeErrorInfo().description;
    // This reading succeeds only if both cards agree, so 1002 also shows that the setting replaced
    // the 1003 on each of them.
    ASSERT_EQ(fp->get_Detection(&detection), S_OK);
    EXPECT_EQ(detection, 1002);
    // The value 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE.
    ASSERT_EQ(fp->put_Enabled(VARIANT_BOOL{1}), S_OK) << "any non-zero value is true";
    EXPECT_EQ(fp->ResetLatchedStatus(), S_OK) << TakeErrorInfo().description;
}

TEST_F(InstrumentSpecificCardsEmulatorTest, NamesAndRelayStatesOfARealSession) {
    openCards(1);
    auto specific = as<IZeltoSwitchInstrumentSpecific>();
    BSTR relays = nullptr;
    ASSERT_EQ(specific->get_ListOfRelays(&relays), S_OK) << TakeErrorInfo().description;
    const std::string list = take(relays);
    EXPECT_NE(list.find("K1"), std::string::npos) << list;
    // The names come without blanks around their separators.
    EXPECT_EQ(list.find(' '), std::string::npos) << list;

    SAFEARRAY* states = nullptr;
    ASSERT_EQ(specific->GetRelayStates(CComBSTR("K1,K2"), &states), S_OK) << TakeErrorInfo().description;
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(safeArrayElementCount(states), 2u);
    for (LONG i = 0; i < 2; ++i) {
        LONG state = 0;
        SafeArrayGetElement(states, &i, &state);
        // The test has moved no relay itself, so it accepts any of the three states rather than
        // expecting a certain one.
        EXPECT_TRUE(state == 602 || state == 603 || state == 1004) << state;
    }
    // The array belongs to the caller once the call has succeeded.
    SafeArrayDestroy(states);
}

} // namespace
