/*
 * Checks how a resource name becomes hosts and slot texts. A list is first cut into single
 * resource strings; each string is then normalised in place, and the slot part is taken off what
 * remains. The two parameterised suites hold tables of inputs and expected results for those
 * stages. Separate tests cover instrument numbers that normalising refuses or keeps, and the
 * escaping of percent signs.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "link/device/ResourceString.h"

namespace {

struct SplitCase {
    std::string name;
    std::deque<std::string> expected;
};

class ResourceListTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ResourceListTest, SplitsIntoResourceStrings) {
    EXPECT_EQ(splitResourceList(GetParam().name), GetParam().expected);
}

// White space is dropped, and a "|" in the name makes commas ordinary text. Otherwise a comma
// separates, except before a piece that continues a slot or instrument list. In "a::INST2,3,4,b"
// the pieces "3" and "4" are numbers after an "::inst" part and stay with it, while "b" starts a
// new entry. "a,2" has no such part, so "2" stands alone. Empty pieces are kept, and an empty name
// gives one empty string.
INSTANTIATE_TEST_SUITE_P(Names, ResourceListTest,
                         ::testing::Values(SplitCase{"TCPIP0::10.0.0.7::INSTR | TCPIP0::10.0.0.8::INSTR",
                                                     {"TCPIP0::10.0.0.7::INSTR", "TCPIP0::10.0.0.8::INSTR"}},
                                           // White space goes everywhere, not only at the ends.
                                           SplitCase{" 10.0.0 .7\t::inst3\n", {"10.0.0.7::inst3"}},
                                           SplitCase{"10.0.0.7,10.0.0.8", {"10.0.0.7", "10.0.0.8"}},
                                           // A slot list owns the commas, in any letter case.
                                           SplitCase{"10.0.0.7::slot1_2,1_3", {"10.0.0.7::slot1_2,1_3"}},
                                           SplitCase{"10.0.0.7::SLOT1_2,1_3", {"10.0.0.7::SLOT1_2,1_3"}},
                                           // "|" wins over ",", so slot lists of several hosts stay whole.
                                           SplitCase{"a::slot1,2|b::slot3", {"a::slot1,2", "b::slot3"}},
                                           SplitCase{"a||b", {"a", "", "b"}}, SplitCase{",a,", {"", "a", ""}},
                                           SplitCase{"", {""}}, SplitCase{"10.0.0.7", {"10.0.0.7"}},
                                           // A number after an "::inst" part is that part's card list
                                           // (refused as such), never a host of its own.
                                           SplitCase{"TCPIP0::10.0.0.7::inst2,2::INSTR",
                                                     {"TCPIP0::10.0.0.7::inst2,2::INSTR"}},
                                           SplitCase{"a::INST2,3,4,b", {"a::INST2,3,4", "b"}},
                                           SplitCase{"a::inst2,b::inst3", {"a::inst2", "b::inst3"}},
                                           SplitCase{"a,2", {"a", "2"}}));

struct HostCase {
    std::string resource;
    std::string host;
    std::string slotText;
};

class ResourceHostTest : public ::testing::TestWithParam<HostCase> {};

// The order matters: normalising strips the board prefix and the "::INSTR" ending and lowers the
// case, and only then is the slot part split off the host.
TEST_P(ResourceHostTest, NormalisesAndSplitsHostAndSlots) {
    std::string s = GetParam().resource;
    normalizeResourceHost(s);
    // Starts non-empty, so the cases that expect "" pass only if the split overwrites the old text
    // when there is no slot part.
    std::string slotText = "stale";
    splitResourceSlots(s, slotText);
    EXPECT_EQ(s, GetParam().host);
    EXPECT_EQ(slotText, GetParam().slotText);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, ResourceHostTest,
    ::testing::Values(HostCase{"TCPIP0::10.0.0.7::INSTR", "10.0.0.7", ""},
                      HostCase{"TCPIP0::10.0.0.7::inst3::INSTR", "10.0.0.7", "3"},
                      HostCase{"TCPIP::Card-7::INSTR", "card-7", ""},
                      HostCase{"10.0.0.7::inst0", "10.0.0.7", ""}, HostCase{"10.0.0.7", "10.0.0.7", ""},
                      HostCase{"10.0.0.7::inst3", "10.0.0.7", "3"},
                      HostCase{"10.0.0.7::inst00", "10.0.0.7", ""},
                      HostCase{"10.0.0.7:8080::INST12", "10.0.0.7:8080", "12"},
                      HostCase{"10.0.0.7::slot1_2,1_3", "10.0.0.7", "slot1_2,1_3"},
                      HostCase{"TCPIP1::10.0.0.7::SLOT3,4::INSTR", "10.0.0.7", "slot3,4"},
                      // Only a leading "tcpip" is the board prefix.
                      HostCase{"mytcpiphost::inst2", "mytcpiphost", "2"},
                      HostCase{"tcpip0myhost", "myhost", ""},
                      HostCase{"[fe80::1%eth0]::INSTR", "[fe80::1%eth0]", ""}));

// The refused numbers are a word, nothing at all, the values one past each end of the 32-bit
// signed range, a far larger one, and a double sign.
TEST(ResourceHostErrorTest, BadInstrumentNumbersAreRejected) {
    for (const char* resource :
         {"TCPIP0::10.0.0.7::instx::INSTR", "10.0.0.7::inst", "10.0.0.7::inst2147483648",
          "10.0.0.7::inst-2147483649", "10.0.0.7::inst99999999999999999999", "10.0.0.7::inst+-1"}) {
        std::string s = resource;
        try {
            normalizeResourceHost(s);
            // Adds a failure without leaving the loop, so the remaining strings are still tried.
            ADD_FAILURE() << resource << " was accepted";
        } catch (const ResourceStringError& e) {
            EXPECT_STREQ(e.what(), "Invalid resource string (LAN device name)") << resource;
        }
    }
}

// Both ends of the 32-bit signed range are accepted. In "inst7abc" the leading 7 is enough for a
// number, and the trailing letters are left in the string.
TEST(ResourceHostErrorTest, NumbersAtTheRangeLimitsAreKept) {
    for (const char* resource : {"h::inst2147483647", "h::inst-2147483648", "h::inst7abc"}) {
        std::string s = resource;
        EXPECT_NO_THROW(normalizeResourceHost(s)) << resource;
        EXPECT_EQ(s, resource) << "a non-zero instrument stays in the string";
    }
}

// Each "%" becomes "%25". The inserted text itself holds a "%", so the scan has to go on behind
// it; "%%" therefore ends as "%25%25" and is not escaped again.
TEST(EscapePercentTest, EscapesEveryPercent) {
    std::string s = "fe80::1%eth0%%";
    escapePercent(s);
    EXPECT_EQ(s, "fe80::1%25eth0%25%25");
    std::string plain = "10.0.0.7";
    escapePercent(plain);
    EXPECT_EQ(plain, "10.0.0.7");
}

} // namespace
