// The channel, attenuator and parallel I/O collections on simulated sessions with the test cards:
// the items and their order, look-ups by name and by index with their errors, the name lists, and
// the guards before Initialize and after Close.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/ManyChannelCard.h"
#include "switch/parts/ImpSwitchAttenuators.h"
#include "switch/parts/ImpSwitchChannels.h"
#include "switch/parts/ImpSwitchParallelIOs.h"
#include "switch/parts/SimulatedPartsSession.h"

namespace {

constexpr ErrorCode kNotConnected = errorCode(0x8004701D);
constexpr ErrorCode kUnknownName = errorCode(0x80047065);
constexpr ErrorCode kInvalidValue = errorCode(0x80047010);

class CollectionsTest : public partstest::SimulatedPartsTest {
protected:
    ImpSwitchChannels& channels() { return driver().channels(); }
    ImpSwitchAttenuators& attenuators() { return *driver().attenuatorCollection; }
    ImpSwitchParallelIOs& ports() { return *driver().parallelIOCollection; }

    // Every name by index, as the COM layer lists a collection: Count, then Name 1 .. Count.
    template <class Collection> std::vector<std::string> namesByIndex(Collection& c) {
        std::int32_t count = -1;
        EXPECT_EQ(c.Count.get(count), 0);
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= count; ++i)
            names.push_back(c.Name.get(i));
        return names;
    }
    template <class Collection> std::string nameList(const Collection& c) {
        std::string list = "stale";
        c.GetNameList(list);
        return list;
    }
};

TEST_F(CollectionsTest, ItemsComeInTheirOrderWithSlotQualifiedNames) {
    open("(2=attenpio)");
    // Base channels by name, byte-wise (upper case first), then multi-wire channels by name.
    const std::vector<std::string> channelNames = {"2!AH",  "2!AL",  "2!ATTIN", "2!BH",   "2!BL",
                                                   "2!INH", "2!INL", "2!OUTH",  "2!OUTL", "2!A",
                                                   "2!B",   "2!IN",  "2!OUT"};
    EXPECT_EQ(namesByIndex(channels()), channelNames);
    std::string joined;
    for (const std::string& name : channelNames)
        joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(nameList(channels()), joined);

    // ATT2 names a definition the card lacks: it is no attenuator.
    EXPECT_EQ(namesByIndex(attenuators()), (std::vector<std::string>{"2!ATT1"}));
    EXPECT_EQ(nameList(attenuators()), "2!ATT1");
    EXPECT_EQ(namesByIndex(ports()), (std::vector<std::string>{"2!P0", "2!P1"}));
    EXPECT_EQ(nameList(ports()), "2!P0,2!P1");
    // Each port sits at the index of its record, which the verification port relies on.
    EXPECT_EQ(ports().Item.get("P1"), ports().items.at(1));
}

TEST_F(CollectionsTest, ItemLookUpTrimsQualifiesAndIgnoresLetterCase) {
    open("(2=attenpio)");
    const struct {
        const char* name;
        const char* found; // null: 0x80047065
    } cases[] = {
        {"2!P1", "2!P1"}, {" 2!p1  ", "2!P1"}, {"p0", "2!P0"},   {"\tP0\n", "2!P0"},  {"3!P0", nullptr},
        {"P", nullptr},   {"", nullptr},       {"   ", nullptr}, {"2!P0 x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibSwitchParallelIO* item = nullptr;
        const Outcome outcome = outcomeOf([&] { item = ports().Item.get(c.name); });
        if (c.found) {
            ASSERT_EQ(outcome.code, 0) << outcome.text;
            EXPECT_EQ(static_cast<ImpSwitchParallelIO*>(item)->name, c.found);
        } else {
            EXPECT_EQ(outcome.code, kUnknownName);
            EXPECT_EQ(outcome.text, "Unknown name in selector.");
        }
    }
    // The channel and attenuator collections look names up the same way.
    EXPECT_EQ(static_cast<ImpSwitchChannel*>(channels().Item.get(" outh "))->name, "2!OUTH");
    EXPECT_EQ(outcomeOf([&] { channels().Item.get("NOPE"); }).code, kUnknownName);
    EXPECT_EQ(attenuators().Item.get("2!att1"), attenuators().items.at(0));
    EXPECT_EQ(outcomeOf([&] { attenuators().Item.get("ATT2"); }).code, kUnknownName);
}

TEST_F(CollectionsTest, NamesOfOtherCardsNeedTheirSlot) {
    open("(3=mux,5=attenpio)");
    EXPECT_EQ(outcomeOf([&] { attenuators().Item.get("ATT1"); }).code, kUnknownName)
        << "two cards: an unqualified name names no card";
    EXPECT_EQ(static_cast<ImpSwitchAttenuator*>(attenuators().Item.get("5!att1"))->name, "5!ATT1");
    EXPECT_EQ(static_cast<ImpSwitchChannel*>(channels().Item.get("3!ch1"))->name, "3!CH1");
    const std::vector<std::string> names = namesByIndex(channels());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "3!CH1H") << "base channels of every card first";
    EXPECT_EQ(names.back(), "5!OUT") << "multi-wire channels of every card last";
}

TEST_F(CollectionsTest, IndexesOutsideTheCollectionNameThemselves) {
    open("(2=attenpio)");
    std::int32_t count = 0;
    ASSERT_EQ(channels().Count.get(count), 0);
    for (const std::int32_t index : {0, -1, count + 1, INT32_MIN}) {
        const Outcome outcome = outcomeOf([&] { channels().Name.get(index); });
        EXPECT_EQ(outcome.code, kInvalidValue) << index;
        EXPECT_EQ(outcome.text,
                  "Invalid value (" + std::to_string(index) + ") for method get_Name, parameter index.");
    }
    EXPECT_EQ(channels().Name.get(1), "2!AH");
    EXPECT_EQ(channels().Name.get(count), "2!OUT");
}

TEST_F(CollectionsTest, EmptyCollections) {
    open("(2=matrix)");
    std::int32_t count = -1;
    EXPECT_EQ(attenuators().Count.get(count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(nameList(attenuators()), "");
    EXPECT_EQ(nameList(ports()), "");
    EXPECT_EQ(outcomeOf([&] { attenuators().Name.get(1); }).code, kInvalidValue);
    EXPECT_EQ(outcomeOf([&] { ports().Item.get("P0"); }).code, kUnknownName);
}

TEST_F(CollectionsTest, NotConnectedBeforeInitializeAndAfterClose) {
    const std::vector<std::function<void()>> calls = {
        [&] {
            std::int32_t n = 0;
            channels().Count.get(n);
        },
        [&] { channels().Item.get("R1"); },
        [&] { channels().Name.get(1); },
        [&] {
            std::int32_t n = 0;
            attenuators().Count.get(n);
        },
        [&] { ports().Item.get("P0"); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(outcomeOf(call).code, kNotConnected) << "before Initialize";
    open("(2=attenpio)");
    ASSERT_EQ(session.lib->Close(), 0);
    for (const auto& call : calls)
        EXPECT_EQ(outcomeOf(call).code, kNotConnected) << "after Close";
    EXPECT_EQ(nameList(channels()), "") << "Close empties the routing model";
    EXPECT_EQ(nameList(attenuators()), "");
    EXPECT_TRUE(channels().items.empty());

    // A new session has the items of its own cards only.
    open("(2=matrix)");
    std::int32_t count = 0;
    ASSERT_EQ(channels().Count.get(count), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(attenuators().Count.get(count), 0);
    EXPECT_EQ(count, 0);
}

// A card of 100,003 channels, two of whose names differ in letter case only. Every look-up finds its
// item at once: 10,000 of them took 8 s while each walked the items, and stay well under a second
// now (the bound is generous for the sanitizer builds). The answers are those of the walk: the
// first item in collection order that matches ignoring case, trimmed, qualified with the one
// card's slot, and an unknown name fails however many names were found before it.
TEST_F(CollectionsTest, LookUpsOnAHundredThousandChannelsFindTheFirstMatchAtOnce) {
    testcards::provideManyChannelCard("mux100k", 100000, {"DUP", "Dup"});
    open("(2=mux100k)");
    ASSERT_EQ(channels().items.size(), 100003u);
    const LibSwitchChannel* firstDup = nullptr; // the walk's answer, found once
    for (const auto& item : channels().items)
        if (!firstDup && (item->name == "2!DUP" || item->name == "2!Dup")) firstDup = item.get();
    ASSERT_NE(firstDup, nullptr);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 10000; ++i) {
        const std::string name = (i % 2 ? "ch" : "2!Ch") + std::to_string(i * 10);
        const auto* item = static_cast<ImpSwitchChannel*>(channels().Item.get(name));
        ASSERT_EQ(item->name, "2!CH" + std::to_string(i * 10));
    }
    const Outcome unknown = outcomeOf([&] { channels().Item.get("CH100001"); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << "10,001 look-ups among 100,003 channels";
    EXPECT_EQ(unknown.code, kUnknownName);
    EXPECT_EQ(unknown.text, "Unknown name in selector.");

    const struct {
        const char* name;
        const char* found; // null: the first of DUP and Dup
    } cases[] = {
        {"com", "2!COM"}, {" \t2!ch100000 ", "2!CH100000"},
        {"CH1", "2!CH1"}, {"2!Dup", nullptr},
        {"dup", nullptr}, {"2!DUP", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LibSwitchChannel* item = channels().Item.get(c.name);
        if (c.found)
            EXPECT_EQ(static_cast<const ImpSwitchChannel*>(item)->name, c.found);
        else
            EXPECT_EQ(item, firstDup);
    }

    // A port added after the first look-up is found too: the index follows the items.
    EXPECT_EQ(outcomeOf([&] { ports().Item.get("PX"); }).code, kUnknownName);
    ImpSwitchParallelIO& added =
        pathtest::addPort(driver(), ParallelIOEntry{"PX", kParallelIOKindHard, 0, {}, -1});
    EXPECT_EQ(ports().Item.get("px"), &added);
}

} // namespace
