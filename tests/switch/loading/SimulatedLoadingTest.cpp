// Simulated sessions load every card from the folder named by "ZeltoLibs", by the model the
// "slots" list or the "model" text gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/errors/ZeltoSwitchErrorCodes.h"
#include "switch/loading/LoaderFixture.h"

namespace {

using loadingtest::LoaderFixture;

class SimulatedLoadingTest : public LoaderFixture {
protected:
    SimulatedLoadingTest() { options.Simulate = true; }
    ~SimulatedLoadingTest() override { loadingtest::useTestDefinitionFolder(); }

    void connectSlots(const std::string& slotList) {
        core.slotLists = {slotList};
        connect("sim");
    }
};

TEST_F(SimulatedLoadingTest, SlotsListNamesTheModelOfEachCard) {
    slotMap = {{"3", "mux"}, {"5", "matrix"}};
    connectSlots("3,5");
    ASSERT_EQ(load().code, 0);
    EXPECT_NE(state.FindChannel("3!CH1H"), nullptr);
    EXPECT_TRUE(hasRelay("5!K11"));
    EXPECT_TRUE(cardModels.empty()) << "a simulated card reports no model";
    EXPECT_EQ(definitionModels.at(5), "MTX-2X3");
}

TEST_F(SimulatedLoadingTest, ModelTextServesEveryCardWithoutAnEntry) {
    options.Model = "mux";
    slotMap = {{"5", "matrix"}};
    connectSlots("3,5,7");
    ASSERT_EQ(load().code, 0);
    EXPECT_EQ(definitionModels,
              (std::map<std::int32_t, std::string>{{3, "MUX-2W4"}, {5, "MTX-2X3"}, {7, "MUX-2W4"}}));
}

TEST_F(SimulatedLoadingTest, FailuresOfTheLocalSource) {
    struct Row {
        const char* name;
        const char* folder; // null: "ZeltoLibs" not set
        std::map<std::string, std::string> slots;
        const char* model;
        ErrorCode code;
    };
    const std::string data = ZELTO_TEST_DATA_DIR;
    // Local names never keep a "-": the malformed test card is copied under a name without one.
    const auto folder =
        std::filesystem::temp_directory_path() / ("zelto-malformed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(loadingtest::dataPath("malformed/unclosed-tag.dcf"), folder / "broken.dcf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(folder / "folder.dcf");
    const std::string malformed = folder.string();
    const Row rows[] = {
        {"variable not set", nullptr, {{"3", "mux"}}, "", E_ZELTOSWITCH_SIMULATION_NO_ENVIRONMENT_VAR},
        {"variable empty", "", {{"3", "mux"}}, "", E_ZELTOSWITCH_SIMULATION_NO_ENVIRONMENT_VAR},
        {"file missing", data.c_str(), {{"3", "nosuchcard"}}, "", E_ZELTOSWITCH_DCF_AVAILABLE},
        {"file malformed", malformed.c_str(), {{"3", "broken"}}, "", E_ZELTOSWITCH_DCF_MALFORMED},
        {"neither slots nor model", data.c_str(), {}, "", E_ZELTOSWITCH_SIMULATING_WITH_NO_SLOTS_SPECIFIED},
        {"no model for the slot", data.c_str(), {{"4", "mux"}}, "", E_ZELTOSWITCH_UNKNOWN_MODULE_TYPE},
        {"model that names a path", data.c_str(), {{"3", "../data/mux"}}, "", E_ZELTOSWITCH_DCF_AVAILABLE},
        {"folder named like the file", malformed.c_str(), {{"3", "folder"}}, "", E_ZELTOSWITCH_DCF_AVAILABLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.folder)
            ::setenv("ZeltoLibs", row.folder, 1);
        else
            ::unsetenv("ZeltoLibs");
        slotMap = row.slots;
        options.Model = row.model;
        link.reset();
        link.closeTarloClient();
        connectSlots("3");
        const auto failure = load();
        EXPECT_EQ(failure.code, row.code);
        EXPECT_EQ(failure.text, errors.formatMessage(row.code));
    }
    std::filesystem::remove_all(folder);
}

// A definition in the folder that nests deep enough to overflow the parser's stack is malformed,
// whatever head it starts with. Cards serve their definitions through the same reader.
TEST_F(SimulatedLoadingTest, DeeplyNestedDefinitionIsMalformedWithAnyHead) {
    const auto folder = std::filesystem::temp_directory_path() / ("zelto-deep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("ZeltoLibs", folder.c_str(), 1);
    for (const std::string head : {"", "<?p>", "<?xml version=\"1.0\">"}) {
        SCOPED_TRACE(head);
        std::string xml = head + "<orvSwitch><system>";
        for (int i = 0; i < 40000; ++i)
            xml += "<n>";
        std::ofstream(folder / "deep.dcf", std::ios::binary) << xml;
        slotMap = {{"3", "deep"}};
        link.reset();
        connectSlots("3");
        const auto failure = load();
        EXPECT_EQ(failure.code, E_ZELTOSWITCH_DCF_MALFORMED);
        EXPECT_EQ(failure.text, errors.formatMessage(E_ZELTOSWITCH_DCF_MALFORMED));
    }
    std::filesystem::remove_all(folder);
}

// File names are lower-case with the first "-" as "_"; when that file is missing, every "-" as "_".
// A folder without a trailing separator gets one.
TEST_F(SimulatedLoadingTest, FileNameRulesInTheFolder) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zelto-loading-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(loadingtest::dataPath("mux.dcf"), folder / "tov_26-15.dcf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(loadingtest::dataPath("matrix.dcf"), folder / "a_b_c.dcf",
                               std::filesystem::copy_options::overwrite_existing);
    ::setenv("ZeltoLibs", folder.c_str(), 1);
    slotMap = {{"3", "TOV-26-15"}, {"5", "a-b-c.DCF"}};
    connectSlots("3,5");
    const auto failure = load();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(failure.code, 0) << failure.text;
    EXPECT_EQ(definitionModels.at(3), "MUX-2W4");
    EXPECT_EQ(definitionModels.at(5), "MTX-2X3");
}

// The card of "slots=(101=...,204=...)" sits in slot 101 and that of 204 in 204, each with its own
// definition, as real cards of those slots would.
TEST_F(SimulatedLoadingTest, SimulatedCardsCarryTheSlotNumbersOfTheirKeys) {
    slotMap = {{"101", "mux"}, {"204", "matrix"}};
    core.slotLists = {"1", "4"};
    core.slotListMainframes = {1, 2};
    connect("sim");
    ASSERT_EQ(state.modules.size(), 2u);
    EXPECT_EQ(state.modules[0].slot, 101);
    EXPECT_EQ(state.modules[1].slot, 204);
    ASSERT_EQ(load().code, 0);
    EXPECT_EQ(definitionModels, (std::map<std::int32_t, std::string>{{101, "MUX-2W4"}, {204, "MTX-2X3"}}));
    EXPECT_NE(state.FindChannel("101!CH1H"), nullptr);
    EXPECT_TRUE(hasRelay("204!K11"));
}

} // namespace
