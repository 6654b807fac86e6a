// Both path interfaces on a simulated multiplexer card: the class one runs the product body and
// translates the capability answer, or refuses a value the class has no name for.
#include <functional>

#include "driver/DriverFixture.h"

using drvtest::bstr;
using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

TEST_F(DriverFixture, PathThroughBothInterfaces) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    CComPtr<IZeltoSwitchPath> product;
    CComPtr<IIviSwtchPath> cls;
    ASSERT_EQ(root()->get_Path(&product), S_OK);
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Path(&cls), S_OK);

    ZeltoSwitchPathCapabilityEnum capability{};
    IviSwtchPathCapabilityEnum classCapability{};
    EXPECT_EQ(product->CanConnect(bstr("COM"), bstr("CH1"), &capability), S_OK);
    EXPECT_EQ(capability, 100);
    EXPECT_EQ(cls->CanConnect(bstr("COM"), bstr("CH1"), &classCapability), S_OK);
    EXPECT_EQ(classCapability, 1);
    EXPECT_EQ(cls->Connect(bstr("COM"), bstr("CH1")), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(cls->CanConnect(bstr("COM"), bstr("CH1"), &classCapability), S_OK);
    EXPECT_EQ(classCapability, 2) << "an existing path";
    BSTR path = nullptr;
    EXPECT_EQ(cls->GetPath(bstr("COM"), bstr("CH1"), &path), S_OK);
    EXPECT_EQ(take(path), "1!COM->1!CH1");

    // A product answer with no class value: message 49, and the output stays cleared; the text then
    // says which channel is unknown, on a line of its own.
    struct Row {
        const char *first, *second, *text;
    };
    const Row rows[] = {
        {"NOPE", "CH1",
         "First channel unknown - there is no class compliant representation for it.\r\nUnknown channel "
         "specified for channel one. (Channel: 'NOPE')"},
        {"COM", "NOPE",
         "Second channel unknown - there is no class compliant representation for it.\r\nUnknown channel "
         "specified for channel two. (Channel: 'NOPE')"},
    };
    for (const Row& row : rows) {
        capability = static_cast<ZeltoSwitchPathCapabilityEnum>(5);
        EXPECT_EQ(product->CanConnect(bstr(row.first), bstr(row.second), &capability), S_OK);
        EXPECT_GE(capability, 106);
        classCapability = IviSwtchPathSourceConflict;
        EXPECT_EQ(cls->CanConnect(bstr(row.first), bstr(row.second), &classCapability),
                  static_cast<HRESULT>(0x80044100u));
        EXPECT_EQ(classCapability, 0);
        EXPECT_EQ(TakeErrorInfo().description,
                  std::string("ZeltoSwitch: The instrument's configuration for Can Connect has the value ") +
                      row.text);
    }
    // A core error through the class interface keeps its code and text.
    EXPECT_EQ(cls->Connect(bstr("NOPE"), bstr("CH1")), static_cast<HRESULT>(0x80044406u));
    EXPECT_EQ(TakeErrorInfo().description.rfind("ZeltoSwitch: ", 0), 0u);
    EXPECT_EQ(cls->DisconnectAll(), S_OK);
    EXPECT_EQ(product->GetPath(bstr("COM"), bstr("CH1"), &path), static_cast<HRESULT>(0x80042008u));
    EXPECT_EQ(product->WaitForDebounce(100), S_OK) << TakeErrorInfo().description;
}

TEST_F(DriverFixture, PathRefusesBeforeInitialize) {
    CComPtr<IIviSwtchPath> cls;
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Path(&cls), S_OK);
    EXPECT_EQ(cls->DisconnectAll(), static_cast<HRESULT>(0x8004701Du));
    EXPECT_TRUE(TakeErrorInfo().guid == IIviSwtchPath::iid);
}

// A class call runs its product body inside its own frame: a failure of the core keeps its code and
// text, the call stack is left empty, a later call that succeeds leaves no error information
// standing, and the class frame's own checks answer for the class interface.
TEST_F(DriverFixture, ClassPathCallsRunTheProductBodyAsACallOfItsOwn) {
    ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
    CComPtr<IIviSwtchPath> cls;
    ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Path(&cls), S_OK);
    struct Row {
        const char* call;
        std::function<HRESULT()> run;
    };
    BSTR path = nullptr;
    const Row rows[] = {
        {"Connect", [&] { return cls->Connect(bstr("NOPE"), bstr("CH1")); }},
        {"Disconnect", [&] { return cls->Disconnect(bstr("COM"), bstr("NOPE")); }},
        {"SetPath", [&] { return cls->SetPath(bstr("NOPE->CH1")); }},
        {"GetPath", [&] { return cls->GetPath(bstr("COM"), bstr("CH1"), &path); }},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(FAILED(row.run())) << row.call;
        const auto seen = TakeErrorInfo();
        EXPECT_EQ(seen.description.rfind("ZeltoSwitch: ", 0), 0u) << row.call;
        EXPECT_EQ(driver->GetTreeShare()->calls.Depth(), 0u) << row.call;
        // The next call clears what a failed one left.
        EXPECT_TRUE(FAILED(row.run())) << row.call;
        EXPECT_EQ(cls->DisconnectAll(), S_OK) << row.call;
        EXPECT_FALSE(TakeErrorInfo().present) << row.call;
    }
    EXPECT_EQ(cls->GetPath(bstr("COM"), bstr("CH1"), nullptr), static_cast<HRESULT>(0x80047058u));
    EXPECT_TRUE(TakeErrorInfo().guid == IIviSwtchPath::iid);
}
