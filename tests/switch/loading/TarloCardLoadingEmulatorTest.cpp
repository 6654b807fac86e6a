// Module definitions of Tarlo cards: the card check, the definition and its libraries as card
// files, the model query and a template's relay identifiers board by board.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/TarloEmulator.h"
#include "emulator/TarloPayload.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/loading/LoaderFixture.h"

namespace {

using loadingtest::LoaderFixture;

// Request code that the host logs when a card is checked; the tests use it to see which cards were
// checked and in what order.
constexpr std::uint32_t kCheckCard = 0x7FFF0001;
constexpr std::uint32_t kOpenFile = 6;
// The status that ends a template's board list instead of failing the load.
constexpr ErrorCode kBoardIndexInvalid = errorCode(0x80018018);

// A host with cards in slots 3 and 5. In the tests card(0) is the one in slot 3 and card(1) the
// one in slot 5; both start with the mux definition and model until a test replaces them.
class TarloCardLoadingEmulatorTest : public LoaderFixture {
protected:
    TarloCardLoadingEmulatorTest() {
        host.setIdentify(3, 0, 1);
        host.setIdentify(5, 0, 1);
        // Kept for the tests to assert on, since a fatal assertion cannot be used in a
        // constructor. The test cards are members, so they are already attached to the host when
        // it starts.
        started = host.start();
    }
    void connectHost() { connect("TCPIP0::" + host.address() + "::INSTR"); }
    // The names of the files opened at the host's own node, in order.
    std::vector<std::string> filesOpened() const {
        std::vector<std::string> names;
        for (const auto& request : host.log()) {
            if (request.slot != 0 || request.code != kOpenFile) continue;
            emulator::TarloPayloadReader in(request.payload);
            // Skips the number in front of the name; the reader moves through the payload in
            // order, so it has to be read first.
            in.i32();
            const auto name = in.bytesArray();
            // The name is sent with one closing byte, which is dropped: "a.dcf" arrives as 6 bytes
            // and 5 are kept. An empty array is left alone, because stepping back from its end
            // would leave the range.
            names.emplace_back(name.begin(), name.end() - (name.empty() ? 0 : 1));
        }
        return names;
    }

    emulator::TarloEmulator host{"127.0.22.2"};
    bool started = false;
    // Declared after host, which it is built on.
    loadingtest::TarloTestCards cards{host, {3, 5}};
};

TEST_F(TarloCardLoadingEmulatorTest, DefinitionsComeFromTheCardFiles) {
    ASSERT_TRUE(started);
    cards.card(1).addFile("moduleDefinition.dcf", loadingtest::testDefinition("matrix.dcf"));
    cards.card(1).setModel("Test maker", "MTX_2X3");
    connectHost();
    ASSERT_EQ(load().code, 0);

    EXPECT_EQ(state.modules.at(0).transport, kTransportTarlo);
    EXPECT_NE(state.FindChannel("3!CH1H"), nullptr);
    EXPECT_TRUE(hasRelay("5!K11"));
    EXPECT_EQ(cardModels, (std::map<std::int32_t, std::string>{{3, "MUX_2W4"}, {5, "MTX_2X3"}}));
    EXPECT_EQ(definitionModels.at(5), "MTX-2X3");
    // The card files must be closed again once the load is over.
    EXPECT_FALSE(cards.files().isOpen());
    // The card in slot 5 is checked and read before the one in slot 3.
    const auto log = host.log();
    std::vector<int> checked;
    for (const auto& request : log)
        if (request.code == kCheckCard) checked.push_back(request.slot);
    EXPECT_EQ(checked, (std::vector<int>{5, 3}));
}

TEST_F(TarloCardLoadingEmulatorTest, FailedCardCheckStopsBeforeTheDefinition) {
    ASSERT_TRUE(started);
    const ErrorCode notReady = errorCode(0x8001801C);
    // Slot 5 is checked first, so its failure ends the load before a file of either card is
    // opened.
    cards.card(1).setCheckStatus(notReady);
    connectHost();
    const auto failure = load();
    EXPECT_EQ(failure.code, notReady);
    EXPECT_EQ(failure.text, "One or more accessed Relay Driver Board is not installed.");
    EXPECT_TRUE(filesOpened().empty());
}

TEST_F(TarloCardLoadingEmulatorTest, LibrariesAreCardFilesInNameOrder) {
    ASSERT_TRUE(started);
    // The libraries are listed with "b.dcf" first to show that they are opened by name and not in
    // this order. Channel C1 refers to "x", which only "b.dcf" defines; "a.dcf" is valid but
    // empty.
    const std::string main =
        "<orvSwitch><system><model>LIB-1</model></system>"
        "<libraries><library name=\"b.dcf\"/><library name=\"a.dcf\"/></libraries>"
        "<channels><channel channelDefinitionID=\"x\">C1</channel></channels></orvSwitch>";
    const std::string library =
        "<orvSwitch><channelDefinitions><channelDefinition id=\"x\">"
        "<impedance>75</impedance></channelDefinition></channelDefinitions></orvSwitch>";
    cards.card(0).addFile("moduleDefinition.dcf", main);
    cards.card(0).addFile("a.dcf", "<orvSwitch/>");
    cards.card(0).addFile("b.dcf", library);
    connectHost();
    ASSERT_EQ(load().code, 0);
    // The main definition appears twice because each card has one: slot 5 is read first and names
    // no library, then slot 3 with its two.
    EXPECT_EQ(filesOpened(),
              (std::vector<std::string>{"moduleDefinition.dcf", "moduleDefinition.dcf", "a.dcf", "b.dcf"}));
    // The definition of C1 comes from the library.
    ASSERT_FALSE(state.channelDefinitions.empty());
    EXPECT_EQ(state.channelDefinitions.back().impedance, 75.0);
}

TEST_F(TarloCardLoadingEmulatorTest, MissingFilesAndNamesThatLeaveTheCardsFiles) {
    ASSERT_TRUE(started);
    struct Row {
        const char* library; // named by the definition of slot 3
        ErrorCode code;
    };
    // A name that leads out of the card's files gets the same code as a file that is missing.
    for (const Row& row :
         {Row{"missing.dcf", E_ZELTOSWITCH_DCF_AVAILABLE}, Row{"../5/x.dcf", E_ZELTOSWITCH_DCF_AVAILABLE},
          Row{"..", E_ZELTOSWITCH_DCF_AVAILABLE}}) {
        SCOPED_TRACE(row.library);
        cards.card(0).addFile("moduleDefinition.dcf", std::string("<orvSwitch><libraries><library name=\"") +
                                                          row.library + "\"/></libraries></orvSwitch>");
        // Each row starts on a new connection, so nothing from the failed load before it is
        // carried over.
        link.reset();
        link.closeTarloClient();
        connectHost();
        EXPECT_EQ(load().code, row.code);
        // The files are closed after a failed load as well.
        EXPECT_FALSE(cards.files().isOpen());
    }
}

TEST_F(TarloCardLoadingEmulatorTest, CardWithoutHostNodeIsUnknown) {
    ASSERT_TRUE(started);
    connectHost();
    // Removed after connecting, because back() needs a filled list. The last card is the first to
    // load, so the load fails on it at once.
    link.hostNodes.erase(link.cardPaths.back());
    EXPECT_EQ(load().code, E_ZELTOSWITCH_UNKNOWN_MODULE_TYPE);
}

// A template card reports its boards until one is not there.
TEST_F(TarloCardLoadingEmulatorTest, TemplateBoardsUntilTheFirstMissingOne) {
    ASSERT_TRUE(started);
    cards.card(1).addFile("moduleDefinition.dcf", loadingtest::testDefinition("template.dcf"));
    // The first two boards answer with their identifiers and the next query gets the status. The
    // loader takes that as the end of the list and keeps both boards.
    cards.card(1).setRelayIds({{0x101}, {0x101, 0x102}}, kBoardIndexInvalid);
    connectHost();
    ASSERT_EQ(load().code, 0);
    EXPECT_TRUE(hasRelay("5!SW1_1"));
    EXPECT_TRUE(hasRelay("5!SW2_1"));
    EXPECT_FALSE(hasRelay("5!SW1_3"));

    // Any other status of the query fails the load with that status.
    const ErrorCode other = errorCode(0x80018001);
    // One board answers before the failure, which shows that identifiers already read do not hide
    // the error.
    cards.card(1).setRelayIds({{0x101}}, other);
    link.reset();
    link.closeTarloClient();
    connectHost();
    EXPECT_EQ(load().code, other);
}

TEST_F(TarloCardLoadingEmulatorTest, ModelQueryFailureIsTheCardsStatus) {
    ASSERT_TRUE(started);
    // The same number as kBoardIndexInvalid. It ends the list only in the board query; from the
    // model query it is an ordinary failure.
    const ErrorCode status = errorCode(0x80018018);
    cards.card(0).setModelStatus(status);
    connectHost();
    EXPECT_EQ(load().code, status);
    // Slot 5 was loaded before the failure and keeps its model, while nothing is stored for slot
    // 3.
    EXPECT_EQ(cardModels.count(3), 0u);
    EXPECT_EQ(cardModels.at(5), "MUX_2W4");
}

} // namespace
