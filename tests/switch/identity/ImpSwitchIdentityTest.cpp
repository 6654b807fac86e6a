/*
 * Checks the identity part of the switch driver on a plain session core, and the list of supported
 * models it reports. Constant texts must be readable before any session exists, instrument
 * properties must refuse until one is open, and a simulated session must answer them with fixed
 * texts. The list is tested for its size, separators, unique names and family order, since other
 * code relies on the position of each family.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "core/session/SessionTestSupport.h"
#include "core/session/TestProduct.h"
#include "switch/driver/ImpSwitchIdentity.h"
#include "switch/driver/SupportedModels.h"
#include "switch/model/CardFamilies.h"

namespace {

constexpr std::int32_t kNotConnected = errorCode(0x8004701D);

// The constant properties need only the session core, never the switch driver object.
class ImpSwitchIdentityTest : public ::testing::Test {
protected:
    TestProduct session;
    // Keeps the address of session, which is declared first and therefore outlives it.
    ImpSwitchIdentity identity{&session};
};

TEST_F(ImpSwitchIdentityTest, ConstantTextsAreReadableWithoutASession) {
    struct Row {
        // A reference, so the row reads the identity's own property and not a copy.
        PropertyBinding<ImpZeltoInherentCapabilityIdentity, std::string>& property;
        std::string expected;
    };
    const Row rows[] = {
        {identity.Description, "Software driver for Orv Switching instruments"},
        {identity.Revision, "4.3.1.0"},
        {identity.Vendor, "Orv Instruments Corporation"},
        {identity.Identifier, "ZeltoSwitch"},
        {identity.SupportedInstrumentModels, supportedModelsText()},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(row.property.readOnly());
        // The old text must be replaced on success, so a getter that returned 0 without writing
        // would be noticed.
        std::string value = "stale";
        EXPECT_EQ(row.property.get(value), 0);
        EXPECT_EQ(value, row.expected);
    }
    std::int32_t major = -1;
    std::int32_t minor = -1;
    EXPECT_EQ(identity.SpecificationMajorVersion.get(major), 0);
    EXPECT_EQ(identity.SpecificationMinorVersion.get(minor), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
}

TEST_F(ImpSwitchIdentityTest, InstrumentPropertiesNeedAConnection) {
    for (auto* property : {&identity.GroupCapabilities, &identity.InstrumentFirmwareRevision,
                           &identity.InstrumentManufacturer, &identity.InstrumentModel}) {
        std::string value;
        const Outcome outcome = outcomeOf([&] { property->get(value); });
        EXPECT_EQ(outcome.code, kNotConnected);
        EXPECT_EQ(outcome.text, "A connection to the instrument has not been established.");
    }
}

TEST_F(ImpSwitchIdentityTest, SimulatedSessionAnswersWithoutCards) {
    ASSERT_EQ(session.Initialize("127.0.0.1", false, false, "Simulate=true, DriverSetup=slots=(103)"), 0);
    std::string value = "stale";
    EXPECT_EQ(identity.get_GroupCapabilities(value), 0);
    // Empty is the real answer here; the call has to clear the old text.
    EXPECT_EQ(value, "");
    EXPECT_EQ(identity.get_InstrumentFirmwareRevision(value), 0);
    EXPECT_EQ(value, "Not available while simulating");
    EXPECT_EQ(identity.GetSerialNumber(), "Not available while simulating");
    EXPECT_EQ(identity.GetInstrumentHardwareRevision(), "Not available while simulating");
    session.Close();
}

TEST(SupportedModelsTest, ListHasTheShapeOfTheFamilies) {
    const auto& models = supportedModels();
    EXPECT_EQ(models.size(), 112u);
    EXPECT_EQ(supportedModelsText().size(), 1254u);
    // 112 names need 111 commas, so there is none after the last name.
    EXPECT_EQ(std::count(supportedModelsText().begin(), supportedModelsText().end(), ','), 111);
    EXPECT_EQ(supportedModelsText().substr(0, models[0].size() + 1), std::string(models[0]) + ",");

    // The set drops repeated names, so equal sizes mean that no name occurs twice.
    std::set<std::string_view> distinct(models.begin(), models.end());
    EXPECT_EQ(distinct.size(), models.size()) << "no name twice";
    const auto lower = [](std::string_view name) {
        // Compares only the first three characters, in lower case. The cast to unsigned char is
        // needed because tolower is undefined for negative values.
        std::string out(name.substr(0, 3));
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    for (std::size_t i = 0; i < models.size(); ++i) {
        EXPECT_FALSE(models[i].empty()) << i;
        // A comma inside a name would split it in two for anyone parsing the joined text.
        EXPECT_EQ(models[i].find(','), std::string_view::npos) << models[i];
        // Mainframes come first, then the first family, then the second. The equality works both
        // ways: from this index on each name must carry the second family's prefix, and no earlier
        // name may.
        const bool second = i >= kMainframeModelCount + kFirstFamilyModelCount;
        EXPECT_EQ(lower(models[i]) == kSecondFamilyPrefix, second) << models[i];
    }
    // The template cards the model builder treats specially are supported ones.
    EXPECT_EQ(distinct.count(kReversedPositionsModel), 1u);
    EXPECT_EQ(distinct.count(kPackedPositionsModel), 1u);
}

} // namespace
