/*
 * Exercises the channel look-up of ImpSwitchState against models built from real test cards. The
 * fixture gives the state a topology, load() fills it through buildCardModel, and the tests then
 * ask FindChannel and SplitChannelList for names under different values of singleModulePrefix.
 * That prefix is set by hand in each test, because loading a card does not touch it here. The
 * expectations cover trimming, the qualifier, precedence of multi-wire channels, rebuilt models
 * and lists with empty items.
 */
#include <gtest/gtest.h>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/model/DcfTestSupport.h"
#include "switch/model/ImpSwitchState.h"

namespace {

class ImpSwitchStateTest : public ::testing::Test {
protected:
    // A default-constructed state has no topology, and FindChannel then returns null. The fixture
    // creates one so that the cards have containers to fill.
    ImpSwitchStateTest() { state.topology = std::make_unique<SwitchTopology>(errors); }

    // The slot only shapes the qualifier of the channel names, so slot 3 gives "3!". The module
    // index is passed separately and need not follow the slot.
    void load(const std::string& file, int slot, int moduleIndex) {
        buildCardModel(state.modelTargets(), dcftest::readCardFile(file), moduleIndex,
                       std::to_string(slot) + "!", false);
    }
    // Turns a failed look-up into "(none)", so that a test can compare hits and misses as plain
    // strings and a miss is never dereferenced.
    std::string found(const std::string& name) const {
        path::AbstractChannel* c = state.FindChannel(name);
        return c ? c->name : "(none)";
    }
    // A dynamic_cast of a null pointer gives null, so this is also false for a name that is not
    // found. Check found() first where the difference matters.
    bool isMultiWire(const std::string& name) const {
        return dynamic_cast<path::MetaChannel*>(state.FindChannel(name)) != nullptr;
    }
    // Keeps the order and the repeats of the list. An InternalException from SplitChannelList
    // passes through to the caller.
    std::vector<std::string> split(const std::string& list) const {
        std::vector<std::string> names;
        for (auto* c : state.SplitChannelList(list))
            names.push_back(c->name);
        return names;
    }

    // Declared before state because the topology is constructed with it: members are destroyed in
    // reverse order, so the topology goes first.
    ErrorManager errors;
    ImpSwitchState state;
};

TEST_F(ImpSwitchStateTest, StartsEmpty) {
    ImpSwitchState fresh;
    EXPECT_FALSE(fresh.connected);
    EXPECT_FALSE(fresh.relayLevelMode);
    EXPECT_EQ(fresh.verifyOutput.state, 0);
    EXPECT_EQ(fresh.verifyOutput.portIndex, -1);
    EXPECT_EQ(fresh.verifyOutput.errorMask, 0);
    EXPECT_TRUE(fresh.singleModulePrefix.empty());
    EXPECT_EQ(fresh.core, nullptr);
    EXPECT_EQ(fresh.FindChannel("x"), nullptr); // no routing model yet
}

TEST_F(ImpSwitchStateTest, FindChannelOnOneCard) {
    load("mux.dcf", 3, 0);
    state.singleModulePrefix = "3!";
    struct Case {
        const char* name;
        const char* channel;
        bool multiWire;
    } cases[] = {
        {"  CH2H \t", "3!CH2H", false}, {"3!CH2H", "3!CH2H", false}, {"7!CH2H", "(none)", false},
        {"CH1H", "3!CH1H", true}, // the multi-wire channel hides the single one
        {"\nCOM ", "3!COM", true},      {"ch2h", "(none)", false},   {"", "(none)", false},
        {"   ", "(none)", false},       {"a!b", "(none)", false},    {"CH2 H", "(none)", false},
    };
    // With the prefix "3!", "  CH2H \t" is trimmed to "CH2H" and found as "3!CH2H". A name that
    // already holds a qualifier is not given another, so "7!CH2H" misses. Blanks inside a name
    // stay and case counts, so "CH2 H" and "ch2h" miss as well.
    for (const auto& c : cases) {
        EXPECT_EQ(found(c.name), c.channel) << "'" << c.name << "'";
        if (found(c.name) != "(none)") {
            EXPECT_EQ(isMultiWire(c.name), c.multiWire) << c.name;
        }
    }
    // A '!' anywhere keeps the prefix off, even when what precedes it is no slot number.
    EXPECT_EQ(normalizeChannelName(" a!b ", "3!"), "a!b");
    // A name of blanks only becomes empty and not "3!", so it cannot turn into a bare qualifier.
    EXPECT_EQ(normalizeChannelName(" \t ", "3!"), "");
}

TEST_F(ImpSwitchStateTest, FindChannelOnTwoCards) {
    load("matrix.dcf", 6, 1);
    load("matrix.dcf", 5, 0);
    // The prefix is still empty, so "R1" is looked up as it stands, and both cards only have it
    // under "5!" or "6!".
    EXPECT_EQ(found("R1"), "(none)");
    EXPECT_EQ(found(" 6!R1"), "6!R1");
    EXPECT_EQ(found("ABUS1"), "ABUS1"); // a channel every card shares carries no qualifier
}

// The look-up keeps no channel of an earlier model: not after the qualifier changed, not after the
// model was emptied, and not after the same card was built again with as many channels as before.
TEST_F(ImpSwitchStateTest, FindChannelFollowsTheModel) {
    load("mux.dcf", 3, 0);
    state.singleModulePrefix = "3!";
    EXPECT_EQ(found("CH2H"), "3!CH2H");
    EXPECT_TRUE(isMultiWire("3!CH1H"));
    state.singleModulePrefix = "4!";
    EXPECT_EQ(found("CH2H"), "(none)");
    EXPECT_EQ(found("3!CH2H"), "3!CH2H");
    state.singleModulePrefix.clear();
    EXPECT_EQ(found("CH2H"), "(none)");

    state.topology->Clear();
    // The full name is used because the prefix was cleared above. A miss here can therefore only
    // come from the emptied model.
    EXPECT_EQ(found("3!CH2H"), "(none)");
    load("mux.dcf", 3, 0);
    state.singleModulePrefix = "3!";
    EXPECT_EQ(state.FindChannel("CH2H"), state.topology->baseChannels.at("3!CH2H").get());
    state.topology->Clear();
    load("mux.dcf", 3, 0); // no look-up in between: the counts are those of the model before
    // The pointers are compared, not the names. A look-up that judged its stored entries by the
    // number of channels would see no change here and return a channel that Clear() has destroyed.
    EXPECT_EQ(state.FindChannel(" CH2H"), state.topology->baseChannels.at("3!CH2H").get());
    EXPECT_EQ(state.FindChannel("CH1H"), state.topology->metaChannels.at("3!CH1H").get());
}

// Every channel of the model is found by its own name, and on the single card by its name without
// the qualifier; a multi-wire channel wins over a channel of the same name.
TEST_F(ImpSwitchStateTest, FindChannelFindsEveryChannel) {
    load("matrix.dcf", 6, 1);
    load("matrix.dcf", 5, 0);
    load("mux.dcf", 3, 2);
    for (const char* prefix : {"", "5!", "3!"}) {
        state.singleModulePrefix = prefix;
        const std::string q = prefix;
        std::size_t checked = 0;
        // Checks one channel under each spelling that should reach it. Under "5!", the name "5!R1"
        // is looked up in full and again as "R1". A shared name such as "ABUS1" is skipped while a
        // prefix is set, because without a '!' it would be looked up as "5!ABUS1".
        auto expect = [&](const std::string& name, path::AbstractChannel* channel) {
            if (name.empty()) return;
            if (name.find('!') != std::string::npos || q.empty()) {
                EXPECT_EQ(state.FindChannel(name), channel) << name;
                ++checked;
            }
            // rfind with position 0 tests whether the name starts with the qualifier. A name with
            // a second '!' is left out: its remainder would still hold a '!' and so would not get
            // the prefix back.
            if (!q.empty() && name.rfind(q, 0) == 0 && name.find('!', q.size()) == std::string::npos) {
                EXPECT_EQ(state.FindChannel(name.substr(q.size())), channel) << name << " under " << q;
                ++checked;
            }
        };
        for (const auto& [name, channel] : state.topology->metaChannels)
            expect(name, channel.get());
        // A base channel that shares its name with a multi-wire one is left out, since the look-up
        // returns the multi-wire one for that name.
        for (const auto& [name, channel] : state.topology->baseChannels)
            if (state.topology->metaChannels.count(name) == 0) expect(name, channel.get());
        // Without this count the test would pass on an empty model or when the conditions above
        // skip each name.
        EXPECT_GT(checked, 10u) << q;
    }
}

TEST_F(ImpSwitchStateTest, SplitChannelList) {
    load("mux.dcf", 3, 0);
    state.singleModulePrefix = "3!";
    EXPECT_TRUE(split("").empty());
    // Blanks around an item and one comma at the end are accepted.
    EXPECT_EQ(split("CH2H, 3!CH3L,"), (std::vector<std::string>{"3!CH2H", "3!CH3L"}));
    EXPECT_EQ(split("CH1,CH1"), (std::vector<std::string>{"3!CH1", "3!CH1"}));
    // An empty list is fine, but a list of one blank is an unknown name. Only the end after the
    // last comma may be empty, so "CH2H, ," fails on the blank item between its commas.
    for (const char* bad : {",CH2H", "CH2H,,CH3H", "CH2H,bogus", " ", ",", "CH2H, ,"}) {
        try {
            split(bad);
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const InternalException& e) {
            EXPECT_EQ(e.code, errorCode(0x80047020)) << bad;
            EXPECT_EQ(e.message, "Unknown channel name.") << bad;
        }
    }
}

TEST_F(ImpSwitchStateTest, EmptyChannelNameIsNeverFound) {
    // "_com_" alone names a shared channel whose name is empty.
    buildCardModel(state.modelTargets(), dcftest::readCardText(dcftest::root(R"(
        <relays><relay name="K"><connection><common>A</common><throw bitOffset="0">_com_</throw></connection></relay></relays>)")),
                   0, "1!", false);
    // Proves that the model does hold a channel under the empty name. Otherwise the null below
    // would only show that nothing was there to find.
    ASSERT_EQ(state.topology->baseChannels.count(""), 1u);
    EXPECT_EQ(state.FindChannel(""), nullptr);
    EXPECT_THROW(state.SplitChannelList(",1!A"), InternalException);
}

} // namespace
