// Scan-list texts: what each form of step and item parses into, and every refusal with its code.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "link/errors/ErrorManager.h"
#include "link/errors/InternalException.h"
#include "switch/hooks/SwitchClassMessages.h"
#include "switch/routing/BaseChannel.h"
#include "switch/scan/ScanListParser.h"

namespace {

// Feeds short scan-list texts to parseScanList and compares the outcome with tables. The fixture
// supplies the channel lookup and the error messages; describe turns the parsed entries into one
// line of text, and failureOf runs the same road but keeps the error code that was thrown. Four
// channels, A to D, are enough because only C may stand in the middle of a path.
constexpr ErrorCode kSyntax = errorCode(0x80042002);
constexpr ErrorCode kUnknown = errorCode(0x80047020);
constexpr ErrorCode kJoint = errorCode(0x8004200A);

// The parsed entries hold plain pointers into the channels map, so they are good only as long as
// the fixture that owns the channels.
class ScanListParserTest : public ::testing::Test {
protected:
    ScanListParserTest() {
        // failureOf compares each thrown message with the text this manager formats for the code,
        // so the messages are registered before any parse.
        registerSwitchClassMessages(errors);
        // C is a configuration channel routes pass through; the others may end a path.
        for (const char* name : {"A", "B", "C", "D"}) {
            auto channel = std::make_unique<path::BaseChannel>(name);
            // This flag decides between a path and a refusal: A->C->D parses, while A->B->D fails
            // with kJoint because B is available and stands in the middle.
            channel->available = std::string(name) != "C";
            channels[name] = std::move(channel);
        }
    }

    // Trims as the switch model's lookup does.
    path::AbstractChannel* find(const std::string& name) {
        const auto from = name.find_first_not_of(" \t\r\n\v\f");
        // An empty or blank name finds nothing, which is why "A->" and " ->B" end in kUnknown and
        // not in kSyntax.
        if (from == std::string::npos) return nullptr;
        const std::string trimmed = name.substr(from, name.find_last_not_of(" \t\r\n\v\f") - from + 1);
        auto it = channels.find(trimmed);
        return it == channels.end() ? nullptr : it->second.get();
    }

    // One line per record: empty count, terminator, then P(path) D(pair) ALL G(grave) T(tilde).
    std::string describe(const std::string& text) {
        std::string out;
        for (const ScanEntry& e : parseScanList(
                 text, [this](const std::string& n) { return find(n); }, errors)) {
            out += std::to_string(e.emptyCount);
            out += e.endsWithSemicolon ? ";" : "";
            out += e.endsWithSlash ? "/" : "";
            for (const auto& p : e.paths) {
                out += " P";
                // The cast holds because find hands out nothing but BaseChannel objects.
                for (const auto* c : p)
                    out += static_cast<const path::BaseChannel*>(c)->name;
            }
            // Releases are written after the paths whatever their order in the text: "`A->B&A->D"
            // gives PAD before DAB.
            for (const auto& [a, b] : e.disconnects)
                out += " D" + static_cast<const path::BaseChannel*>(a)->name +
                       static_cast<const path::BaseChannel*>(b)->name;
            out += e.disconnectAll ? " ALL" : "";
            out += e.backtickSeen ? " G" : "";
            out += e.tildeSeen ? " T" : "";
            out += "|";
        }
        return out;
    }

    // Returns 0 when the text parses, so a fault that goes unnoticed shows up as a code mismatch
    // in the table.
    ErrorCode failureOf(const std::string& text) {
        try {
            describe(text);
            return 0;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.message, errors.formatMessage(e.code)) << text;
            return e.code;
        }
    }

    ErrorManager errors;
    std::map<std::string, std::unique_ptr<path::BaseChannel>> channels;
};

// An entry with items has emptyCount -1; a run of empty steps is one record holding the run's
// length less one, so ";;A->B" starts with 1. A slash closes its own record, and ";;/;" therefore
// gives 1, 0 and 0. Text that ends without a terminator is recorded as if it ended with a
// semicolon, and a stray & adds nothing.
TEST_F(ScanListParserTest, StepsAndItemsBecomeRecords) {
    const struct {
        const char* text;
        const char* records;
    } cases[] = {
        {"A->B", "-1; PAB|"},
        {"A->B;", "-1; PAB|"},
        {"A->B&", "-1; PAB|"},
        {"A->B&;", "-1; PAB|"},
        {"A->B/", "-1/ PAB|"},
        {"A->B&D->A;B->D", "-1; PAB PDA|-1; PBD|"},
        {"A->C->D", "-1; PACD|"},
        {";;A->B", "1;|-1; PAB|"},
        {";/", "0;|0/|"},
        {"A->B;;;", "-1; PAB|1;|"},
        {";;/;", "1;|0/|0;|"},
        {"", ""},
        {" \t", ""},
        {"&", ""},
        {" ; ", "0;|"},
        {"~A->B", "-1; DAB T|"},
        {"`A->B&A->D", "-1; PAD DAB G|"},
        {"~ALL", "-1; ALL T|"},
        {"~ ALL ;", "-1; ALL T|"},
        {"`ALL", "-1; ALL G|"},
        {"~A->B&`ALL/", "-1/ DAB ALL G T|"},
        {"A->B;&&C->D", "-1; PAB|-1; PCD|"},
        {" A -> B ; B\t->\tD ", "-1; PAB|-1; PBD|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.text), c.records) << '"' << c.text << '"';
}

// ALL is matched by case and as a whole word, a release takes exactly two names, and a tilde may
// only open an item. Blanks inside a name belong to it: "B x" is looked up whole and is unknown,
// whereas "x" alone lacks an arrow and is a syntax fault.
TEST_F(ScanListParserTest, EveryFaultHasItsCode) {
    const struct {
        const char* text;
        ErrorCode code;
    } cases[] = {
        {"A->B->D", kJoint},    {"~all", kSyntax},         {"~ALLX", kSyntax},
        {"~;", kSyntax},        {"~A;", kSyntax},          {"~", kSyntax},
        {"~A->B->C", kSyntax},  {"A->", kUnknown},         {"A-> ", kUnknown},
        {"->A", kSyntax},       {"A-B", kSyntax},          {"A>B", kSyntax},
        {"A-", kSyntax},        {"A;", kSyntax},           {"A", kSyntax},
        {"A->B~C->D", kSyntax}, {"A->~B", kSyntax},        {"X~A->B", kSyntax},
        {"~A->~B", kSyntax},    {"Q->B", kUnknown},        {"A->Q", kUnknown},
        {" ->B", kUnknown},     {"A->B;A->B x", kUnknown}, {"A->B&x;", kSyntax},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.text), c.code) << '"' << c.text << '"';
}

// The end is exclusive, so the range 0 to 2 of "  ab" holds only blanks. An end past the text is
// cut to its length, and a start past the end gives nothing.
TEST_F(ScanListParserTest, FirstNonSpaceKeepsToItsRange) {
    EXPECT_EQ(firstNonSpace("  ab", 0, 4), 2u);
    EXPECT_EQ(firstNonSpace("  ab", 0, 2), std::nullopt);
    EXPECT_EQ(firstNonSpace("  ab", 3, 100), 3u);
    EXPECT_EQ(firstNonSpace("ab", 5, 1), std::nullopt);
}

} // namespace
