// Path texts: every malformed form SetPath can meet, the joint and duplicate rules, and the text
// GetPath builds from a route listed last channel first.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "link/errors/MessageTables.h"
#include "switch/path/PathMessages.h"
#include "switch/path/PathString.h"
#include "switch/routing/BaseChannel.h"

namespace {

class PathStringTest : public ::testing::Test {
protected:
    PathStringTest() {
        registerPathMessages(errors);
        // A, C and D may end a path; B and X are configuration channels routes pass through.
        for (const char* name : {"A", "B", "C", "D", "X"}) {
            auto channel = std::make_unique<path::BaseChannel>(name);
            channel->available = std::string(name) != "B" && std::string(name) != "X";
            channels[name] = std::move(channel);
        }
    }

    path::AbstractChannel* find(const std::string& name) {
        auto it = channels.find(name);
        return it == channels.end() ? nullptr : it->second.get();
    }
    std::vector<path::AbstractChannel*> parse(const std::string& text) {
        return parsePathString(
            text, [this](const std::string& name) { return find(name); }, errors);
    }
    // The error code the text raises, 0 when it parses.
    ErrorCode failureOf(const std::string& text) {
        try {
            parse(text);
            return 0;
        } catch (const InternalException& e) {
            // The code's own text first; an unknown name follows it.
            EXPECT_EQ(e.message.rfind(errors.formatMessage(e.code), 0), 0u) << e.message;
            EXPECT_STRNE(e.message.c_str(), messages::kUndefinedError) << text;
            return e.code;
        }
    }

    ErrorManager errors;
    std::map<std::string, std::unique_ptr<path::BaseChannel>> channels;
};

TEST_F(PathStringTest, MalformedTextsRaiseTheirOwnCodes) {
    const struct {
        const char* text;
        ErrorCode code;
    } cases[] = {
        {"A", kPathLegMissingSecond},
        {"A-", kPathLegMissingSecond},
        {"A->", kPathLegMissingSecond},
        {"A->,B->C", kPathLegMissingSecond},
        {"A>B", kPathInvalidString},
        {"A,B", kPathInvalidString},
        {"A-B", kPathInvalidString},
        {"->B", kPathLegWithoutFirst},
        {"A->A", kPathLegSameChannels},
        {"A->B,C->D", kPathLegsNotJoined},
        {"A->B,B->A", kPathChannelDuplicated},
        {"A->X,X->B,B->X", kPathChannelDuplicated},
        {"Q->B", kPathUnknownChannelName},
        {"A->Q", kPathUnknownChannelName},
        // A second arrow makes "B->C" one name, which names nothing.
        {"A->B->C", kPathUnknownChannelName},
        // The joint C may end a path but cannot carry one on.
        {"A->C,C->D", kPathJointNotConfiguration},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.text), c.code) << c.text;
}

TEST_F(PathStringTest, LegsGiveTheChannelsInOrder) {
    const struct {
        const char* text;
        std::vector<const char*> channels;
    } cases[] = {
        {"", {}},
        {"A->B", {"A", "B"}},
        {"A->B,", {"A", "B"}}, // a trailing comma ends the text
        {"A->B,B->C", {"A", "B", "C"}},
        {"A->X,X->B,B->D", {"A", "X", "B", "D"}},
    };
    for (const auto& c : cases) {
        std::vector<path::AbstractChannel*> expected;
        for (const char* name : c.channels)
            expected.push_back(find(name));
        EXPECT_EQ(parse(c.text), expected) << c.text;
    }
}

TEST_F(PathStringTest, TextOfARouteReadsFromItsFirstChannel) {
    EXPECT_EQ(formatPathString({}), "");
    EXPECT_EQ(formatPathString({find("A")}), "");
    EXPECT_EQ(formatPathString({find("B"), find("A")}), "A->B");
    EXPECT_EQ(formatPathString({find("D"), find("B"), find("X"), find("A")}), "A->X,X->B,B->D");
}

TEST_F(PathStringTest, ParsedTextRoundTripsThroughTheRouteOrder) {
    const std::string text = "A->X,X->B,B->D";
    std::vector<path::AbstractChannel*> channels = parse(text);
    std::reverse(channels.begin(), channels.end());
    EXPECT_EQ(formatPathString(channels), text);
}

} // namespace
