// The collections and their objects on simulated cards: look-ups trimmed, case-blind, qualified or
// unknown; names by index; channel flags and characteristics; objects held across Close.
#include <chrono>

#include "driver/DriverFixture.h"
#include "framework/tree/CRepCap.h"
#include "support/ManyChannelCard.h"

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

// A card of 100,003 channels, two of whose names differ in letter case only. Each Item finds its
// object at once: 10,000 of them took 8 s while each walked the driver's child list, and stay well
// under a second now (the bound is generous for the sanitizer builds). The answers are the walk's:
// the first object in list order that matches ignoring case, the name trimmed, qualified by the
// product collection only, and an unknown name fails after any number of found ones.
TEST_F(DriverFixture, ItemOnAHundredThousandChannelsFindsTheFirstMatchAtOnce) {
    testcards::provideManyChannelCard("mux100k", 100000, {"DUP", "Dup"});
    ASSERT_EQ(open("Simulate=true, DriverSetup=slots=(1=mux100k)"), S_OK) << TakeErrorInfo().description;
    CComPtr<IZeltoSwitchChannels> channels;
    ASSERT_EQ(root()->get_Channels(&channels), S_OK);
    CComPtr<IIviSwtchChannels> classChannels;
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Channels(&classChannels), S_OK);
    LONG count = 0;
    ASSERT_EQ(channels->get_Count(&count), S_OK);
    ASSERT_EQ(count, 100003);
    std::string firstDup; // the walk's answer, by index
    for (LONG i = 1; i <= count && firstDup.empty(); ++i) {
        BSTR name = nullptr;
        ASSERT_EQ(channels->get_Name(i, &name), S_OK);
        const std::string text = take(name);
        if (text == "1!DUP" || text == "1!Dup") firstDup = text;
    }
    const auto nameOf = [](IUnknown* item) {
        return dynamic_cast<framework::CRepCap&>(*item).PhysicalName();
    };

    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 10000; ++i) {
        const std::string expected = "1!CH" + std::to_string(i * 10);
        CComPtr<IIviSwtchChannel> classItem;
        ASSERT_EQ(classChannels->get_Item(bstr(("1!ch" + std::to_string(i * 10)).c_str()), &classItem), S_OK);
        ASSERT_EQ(nameOf(classItem), expected);
        CComPtr<IZeltoSwitchChannel> item;
        ASSERT_EQ(channels->get_Item(bstr(("Ch" + std::to_string(i * 10)).c_str()), &item), S_OK);
        ASSERT_EQ(nameOf(item), expected);
    }
    CComPtr<IIviSwtchChannel> none;
    const HRESULT unknown = classChannels->get_Item(bstr("1!CH100001"), &none);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << "20,001 look-ups among 100,003 channels";
    EXPECT_EQ(unknown, static_cast<HRESULT>(0x80047067u));
    EXPECT_EQ(TakeErrorInfo().description, "ZeltoSwitch: Unknown physical repeated capability selector.");
    EXPECT_EQ(none.p, nullptr);

    const struct {
        const char* name;
        bool product;      // through IZeltoSwitchChannels, else IIviSwtchChannels
        const char* found; // "" : the first of DUP and Dup; null: 0x80047067
    } cases[] = {
        {" \t1!ch100000 ", false, "1!CH100000"},
        {"com", true, "1!COM"},
        {"com", false, nullptr},
        {"1!Dup", false, ""},
        {"dup", true, ""},
        {"1!DUP", false, ""},
        {"1!CH0", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.product ? " (product)" : " (class)"));
        CComPtr<IUnknown> item;
        HRESULT hr = S_OK;
        if (c.product) {
            CComPtr<IZeltoSwitchChannel> got;
            hr = channels->get_Item(bstr(c.name), &got);
            item = got.p;
        } else {
            CComPtr<IIviSwtchChannel> got;
            hr = classChannels->get_Item(bstr(c.name), &got);
            item = got.p;
        }
        if (!c.found) {
            EXPECT_EQ(hr, static_cast<HRESULT>(0x80047067u));
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(nameOf(item), *c.found ? std::string(c.found) : firstDup);
    }

    // Close drops the children with their index; the next card's children are found, the old not.
    ASSERT_EQ(root()->Close(), S_OK);
    ::setenv("ZeltoLibs", ZELTO_TEST_DATA_DIR, 1);
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    CComPtr<IIviSwtchChannel> again;
    ASSERT_EQ(classChannels->get_Item(bstr("1!ch1"), &again), S_OK);
    EXPECT_EQ(nameOf(again), "1!CH1");
    EXPECT_EQ(classChannels->get_Item(bstr("1!CH10"), &none), static_cast<HRESULT>(0x80047067u));
}
