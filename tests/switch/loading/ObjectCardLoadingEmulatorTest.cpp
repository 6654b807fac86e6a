// Module definitions of object-protocol cards: read from the card, in the order last card first,
// with the card's model, the model check against the "slots" list, template identifiers and the
// local overrides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "emulator/HttpEmulator.h"
#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "link/jboe/BadAccess.h"
#include "switch/loading/LoaderFixture.h"

namespace {

using loadingtest::LoaderFixture;
using loadingtest::serveTestDefinition;

// Three emulated cards of the first mainframe, each with its own definition and model. The card
// named "slot1_2" appears in the maps and channel names as slot 102, and the other two follow the
// same pattern.
class ObjectCardLoadingEmulatorTest : public LoaderFixture {
protected:
    ObjectCardLoadingEmulatorTest() {
        serveTestDefinition(server.addCard("slot1_1"), "mux.dcf", "MUX_2W4");
        serveTestDefinition(server.addCard("slot1_2"), "matrix.dcf", "MTX_2X3");
        serveTestDefinition(server.addCard("slot1_3"), "attenpio.dcf", "ATP_2W");
    }
    // Kept out of the constructor so that a test can change a card, an option or the slots list
    // before the link opens.
    void connectAll() { connect("TCPIP0::" + server.host() + "::INSTR"); }
    // The cards whose definitions were asked for, in the order asked.
    std::vector<std::string> definitionReads() const {
        // Works from the server's request log, so a card that was never asked is absent and one
        // asked twice would appear twice.
        std::vector<std::string> cards;
        for (const auto& request : server.requests())
            if (request.target.find("/switch/moduleDefinition.dcf") != std::string::npos)
                cards.push_back(request.card);
        return cards;
    }

    emulator::HttpEmulator server{"127.0.22.1"};
};

TEST_F(ObjectCardLoadingEmulatorTest, CardsLoadLastFirstWithTheirModels) {
    connectAll();
    ASSERT_EQ(load().code, 0);

    // The module list runs 101, 102, 103 and the load walks it backwards.
    EXPECT_EQ(definitionReads(), (std::vector<std::string>{"slot1_3", "slot1_2", "slot1_1"}));
    // The two maps come from different sources: definitionModels holds the model written in the
    // definition ("MUX-2W4"), cardModels the one the card itself reports ("MUX_2W4"). They need
    // not agree.
    EXPECT_EQ(definitionModels,
              (std::map<std::int32_t, std::string>{{101, "MUX-2W4"}, {102, "MTX-2X3"}, {103, "ATP-2W"}}));
    EXPECT_EQ(cardModels,
              (std::map<std::int32_t, std::string>{{101, "MUX_2W4"}, {102, "MTX_2X3"}, {103, "ATP_2W"}}));
    EXPECT_EQ(state.manufacturerBySlot.at(102), "Test maker");
    EXPECT_EQ(state.modelBySlot.at(101), "MUX-2W4");
    // The first card of the list is loaded last: its rows and columns stand.
    EXPECT_EQ(numberOfColumns, 1);
    EXPECT_EQ(numberOfRows, 4);
    EXPECT_TRUE(hasRelay("102!K11"));
    EXPECT_NE(state.FindChannel("101!CH1H"), nullptr);
    EXPECT_NE(state.FindChannel("103!INH"), nullptr);
    EXPECT_EQ(state.images.relayCoils.size(), 3u);
}

// A load is not rolled back. Card 103 is complete before 102 fails and stays in the state, while
// 101 is never asked for its definition.
TEST_F(ObjectCardLoadingEmulatorTest, FailureOnTheSecondCardLeavesTheThirdLoaded) {
    // Both elements are left open, so the text cannot be parsed as a whole document.
    server.card("slot1_2").setValue("switch/moduleDefinition.dcf", jboe::Object("<orvSwitch><relays>"));
    connectAll();

    EXPECT_EQ(load().code, E_ZELTOSWITCH_DCF_MALFORMED);
    EXPECT_EQ(definitionReads(), (std::vector<std::string>{"slot1_3", "slot1_2"}));
    EXPECT_EQ(definitionModels.count(103), 1u);
    EXPECT_EQ(definitionModels.count(102), 0u);
    EXPECT_NE(state.FindChannel("103!INH"), nullptr);
}

// A number in place of the text is reported as a malformed definition and not as a conversion
// error, unlike a wrong type in the relay identifiers further down.
TEST_F(ObjectCardLoadingEmulatorTest, DefinitionThatIsNoTextIsMalformed) {
    server.card("slot1_3").setValue("switch/moduleDefinition.dcf", jboe::Object(7));
    connectAll();
    const auto failure = load();
    EXPECT_EQ(failure.code, E_ZELTOSWITCH_DCF_MALFORMED);
    EXPECT_EQ(failure.text, "Device configuration file malformed. ");
}

TEST_F(ObjectCardLoadingEmulatorTest, DdsControlReadsTheDcfKey) {
    options.DDSControl = true;
    // With its usual key gone, this card can load only if the option really switches to the other
    // key.
    server.card("slot1_1").eraseValue("switch/moduleDefinition.dcf");
    connectAll();
    ASSERT_EQ(load().code, 0);
    int dcfReads = 0;
    // "/switch/dcf" has 11 characters, so the size test asks for something in front of it. A
    // request for "/switch/moduleDefinition.dcf" does not end that way and is not counted; each
    // match adds 1.
    for (const auto& request : server.requests())
        dcfReads += request.target.size() > 11 && request.target.ends_with("/switch/dcf");
    EXPECT_EQ(dcfReads, 3);
    EXPECT_TRUE(definitionReads().empty());
}

// One case of the check: the entry in the slots list, the model the card answers with, and whether
// the load goes on.
struct ModelCheckRow {
    const char* specified;
    const char* reported;
    bool accepted;
};

class ModelCheckEmulatorTest : public ObjectCardLoadingEmulatorTest,
                               public ::testing::WithParamInterface<ModelCheckRow> {};

// The model check compares only the second family's prefix, with "_" shown as "-" and the card's
// model in lower case.
TEST_P(ModelCheckEmulatorTest, AgainstTheSlotsList) {
    const ModelCheckRow& row = GetParam();
    server.card("slot1_2").setValue("common/model", jboe::Object(row.reported));
    // Only slot 102 has an entry. The other two cards have none and load without a check, so the
    // outcome depends on this card alone.
    slotMap = {{"102", row.specified}};
    connectAll();
    const auto failure = load();
    if (row.accepted) {
        EXPECT_EQ(failure.code, 0);
        return;
    }
    EXPECT_EQ(failure.code, E_ZELTOSWITCH_SPECIFIED_MODULE_DOES_NOT_EXIST_AT_SPECIFIED_SLOT);
    // The expected text is built by the same folding as the message: "TOV_2615" is shown as
    // "tov-2615". The cast to unsigned char is needed because tolower is undefined for negative
    // values.
    std::string actual = row.reported;
    for (char& c : actual)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string specified = row.specified;
    std::replace(specified.begin(), specified.end(), '_', '-');
    EXPECT_EQ(failure.text, "The specified module does not exist at the specified slot (Slot: 102, "
                            "Specified Model: " +
                                specified + ", Actual Model: " + actual + ").");
}

// "tov_2615" accepts "TOV_2616" because the number after the prefix is not compared. A prefix on
// one side only is refused in both directions, and a card that reports an empty model fails
// against a "tov" entry.
INSTANTIATE_TEST_SUITE_P(Models, ModelCheckEmulatorTest,
                         ::testing::Values(ModelCheckRow{"tov_2615", "TOV_2616", true},
                                           ModelCheckRow{"tov-2615", "tov-2615", true},
                                           ModelCheckRow{"mux_2w4", "TOV_2615", false},
                                           ModelCheckRow{"tov_2615", "MUX_2W4", false},
                                           ModelCheckRow{"tov_2615", "", false}));

// A template's relays depend on the card: the loader reads the identifiers from "switch/relay_ids"
// and makes the relay and channel names from them, here with two identifiers.
TEST_F(ObjectCardLoadingEmulatorTest, TemplateCardTakesItsRelayIdentifiers) {
    server.card("slot1_3").setValue("switch/moduleDefinition.dcf",
                                    jboe::Object(loadingtest::testDefinition("template.dcf")));
    jboe::Object ids;
    ids.resize(2);
    ids[0] = jboe::Object(0x101);
    ids[1] = jboe::Object(0x102);
    server.card("slot1_3").setValue("switch/relay_ids", ids);
    connectAll();
    ASSERT_EQ(load().code, 0);
    EXPECT_TRUE(hasRelay("103!SW1")) << "position 1 holds the spdt relay";
    EXPECT_TRUE(hasRelay("103!SW2_1"));
    EXPECT_NE(state.FindChannel("103!SW1_COM"), nullptr);
    // The model comes from the template's own text, although the card still reports "ATP_2W".
    EXPECT_EQ(definitionModels.at(103), "TPL-16");
}

TEST_F(ObjectCardLoadingEmulatorTest, RelayIdentifiersMustBeAnArrayOfIntegers) {
    server.card("slot1_3").setValue("switch/moduleDefinition.dcf",
                                    jboe::Object(loadingtest::testDefinition("template.dcf")));
    server.card("slot1_3").setValue("switch/relay_ids", jboe::Object("0x101"));
    connectAll();
    // Calls the loader without the fixture's load, so that the exact exception type can be
    // checked. A text in place of the array is BadAccess; an array holding a boolean is
    // BadConversion.
    EXPECT_THROW(loader().LoadModuleDefinitions(), jboe::BadAccess);

    jboe::Object ids;
    ids.resize(1);
    ids[0] = jboe::Object(true);
    // Changed while connected: the second load asks the card again and does not reuse the first
    // answer.
    server.card("slot1_3").setValue("switch/relay_ids", ids);
    EXPECT_THROW(loader().LoadModuleDefinitions(), jboe::BadConversion);
}

TEST_F(ObjectCardLoadingEmulatorTest, OverrideReadsTheLocalFileInsteadOfTheCard) {
    // The name is given without an extension and is completed to "mux.dcf". The override replaces
    // only the source of the definition; the card keeps its place in the load order.
    overrideDcfFiles[102] = "mux";
    connectAll();
    ASSERT_EQ(load().code, 0);
    EXPECT_EQ(definitionReads(), (std::vector<std::string>{"slot1_3", "slot1_1"}));
    EXPECT_EQ(definitionModels.at(102), "MUX-2W4");
    EXPECT_NE(state.FindChannel("102!CH1H"), nullptr);
    EXPECT_EQ(cardModels.at(102), "MTX_2X3") << "the card's own model is still asked";
}

// Override names come from the option string: none may leave the definition folder.
TEST_F(ObjectCardLoadingEmulatorTest, OverrideNamesStayInsideTheFolder) {
    connectAll();
    for (const char* name : {"../data/mux", "/etc/passwd", "sub\\mux", "malformed/unclosed-tag"}) {
        SCOPED_TRACE(name);
        // Slot 103 is loaded first, so each bad name fails before another card is read. The code
        // is the same as for a file that does not exist.
        overrideDcfFiles[103] = name;
        EXPECT_EQ(load().code, E_ZELTOSWITCH_DCF_AVAILABLE);
    }
}

} // namespace
