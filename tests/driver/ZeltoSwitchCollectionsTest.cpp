// The collections and their objects on simulated cards: look-ups trimmed, case-blind, qualified or
// unknown; names by index; channel flags and characteristics; objects held across Close.
#include "driver/DriverFixture.h"

using drvtest::bstr;
using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

TEST_F(DriverFixture, ChannelLookUpsAndObjects) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    CComPtr<IZeltoSwitchChannels> channels;
    ASSERT_EQ(root()->get_Channels(&channels), S_OK);
    LONG count = 0;
    ASSERT_EQ(channels->get_Count(&count), S_OK);
    ASSERT_GT(count, 1);
    BSTR name = nullptr;
    ASSERT_EQ(channels->get_Name(1, &name), S_OK);
    const std::string first = take(name);
    EXPECT_EQ(first.rfind("1!", 0), 0u) << first;
    EXPECT_EQ(channels->get_Name(count + 1, &name), static_cast<HRESULT>(0x80047010u));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: Invalid value '" + std::to_string(count + 1) +
                                               "' for method 'get_Name', parameter 'Index'.");

    struct Row {
        const char* name;
        HRESULT expected;
    };
    const Row rows[] = {
        {"com", S_OK}, {"  COM  ", S_OK}, {"1!Com", S_OK}, {"NOPE", static_cast<HRESULT>(0x80047067u)}};
    for (const Row& row : rows) {
        CComPtr<IZeltoSwitchChannel> channel;
        EXPECT_EQ(channels->get_Item(bstr(row.name), &channel), row.expected) << row.name;
        EXPECT_EQ(channel.p != nullptr, row.expected == S_OK);
    }
    // The class collection takes names as they come: no slot is put in front.
    CComPtr<IIviSwtchChannels> classChannels;
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Channels(&classChannels), S_OK);
    CComPtr<IIviSwtchChannel> classChannel;
    EXPECT_EQ(classChannels->get_Item(bstr("COM"), &classChannel), static_cast<HRESULT>(0x80047067u));
    ASSERT_EQ(classChannels->get_Item(bstr("1!COM"), &classChannel), S_OK);

    CComPtr<IZeltoSwitchChannel> channel;
    ASSERT_EQ(channels->get_Item(bstr("CH1"), &channel), S_OK);
    EXPECT_EQ(channel->put_IsConfigurationChannel(VARIANT_TRUE), S_OK) << TakeErrorInfo().description;
    VARIANT_BOOL flag = VARIANT_FALSE;
    EXPECT_EQ(channel->get_IsConfigurationChannel(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    CComPtr<IZeltoSwitchCharacteristics> ratings;
    ASSERT_EQ(channel->get_Characteristics(&ratings), S_OK);
    LONG wires = 0;
    EXPECT_EQ(ratings->get_WireMode(&wires), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(wires, 2) << "the test multiplexer switches two wires";

    // Held across Close: detached, the object answers as not initialised.
    ASSERT_EQ(root()->Close(), S_OK);
    EXPECT_EQ(channel->get_IsConfigurationChannel(&flag), static_cast<HRESULT>(0x8004701Du));
    EXPECT_EQ(ratings->get_WireMode(&wires), static_cast<HRESULT>(0x8004701Du));
    EXPECT_EQ(channels->get_Count(&count), static_cast<HRESULT>(0x8004701Du));
    EXPECT_EQ(classChannels->get_Item(bstr("1!COM"), &classChannel), static_cast<HRESULT>(0x8000FFFFu))
        << "no list before Initialize or after Close";
}

TEST_F(DriverFixture, UnknownRepeatedCapabilityClassIsRefused) {
    std::vector<std::string> names;
    EXPECT_EQ(driver->GetRepCapPhysicalNames("zeltoswitchchannel", names), static_cast<HRESULT>(0x80047067u));
    EXPECT_TRUE(names.empty());
}
