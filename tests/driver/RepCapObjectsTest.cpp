// The channel, parallel I/O and attenuator objects as a client holds them: their error-information
// interface, their identity, and what a detached object still answers.
#include "driver/DriverFixture.h"

using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

namespace {

// One simulated card in slot 1 has to supply a channel, a parallel port and an attenuator, since
// SetUp takes the first of each and fails if one is missing.
constexpr const char* kAttenPioSetup = "Simulate=true, DriverSetup=slots=(1=attenpio)";
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x8004701Du);
constexpr HRESULT kNullPointer = static_cast<HRESULT>(0x80047058u);

// The first item of a collection.
template <class Item, class Collection> CComPtr<Item> firstOf(Collection& collection) {
    // EXPECT is used because a gtest ASSERT can't leave a function that returns a value. An empty
    // result still stops the test, through the final ASSERT_TRUE in SetUp. The index counts from
    // 1.
    CComPtr<Item> item;
    BSTR name = nullptr;
    EXPECT_EQ(collection.get_Name(1, &name), S_OK);
    EXPECT_EQ(collection.get_Item(name, &item), S_OK) << TakeErrorInfo().description;
    // The caller owns the string get_Name hands out. Freeing a null BSTR does nothing, so a failed
    // get_Name needs no separate path.
    SysFreeString(name);
    return item;
}

struct RepCapObjectsTest : DriverFixture {
    void SetUp() override {
        ASSERT_EQ(open(kAttenPioSetup), S_OK) << TakeErrorInfo().description;
        // These collection references are given back when SetUp returns; the three members hold
        // references of their own, so the tests work on objects whose collections the client has
        // let go.
        CComPtr<IZeltoSwitchChannels> channels;
        CComPtr<IZeltoSwitchInstrumentSpecific> specific;
        CComPtr<IZeltoSwitchParallelIOs> ports;
        CComPtr<IZeltoSwitchAttenuators> attenuators;
        ASSERT_EQ(root()->get_Channels(&channels), S_OK);
        ASSERT_EQ(root()->get_InstrumentSpecific(&specific), S_OK);
        ASSERT_EQ(specific->get_ParallelIOs(&ports), S_OK);
        ASSERT_EQ(specific->get_Attenuators(&attenuators), S_OK);
        channel = firstOf<IZeltoSwitchChannel>(*channels);
        port = firstOf<IZeltoSwitchParallelIO>(*ports);
        attenuator = firstOf<IZeltoSwitchAttenuator>(*attenuators);
        ASSERT_TRUE(channel && port && attenuator);
    }

    CComPtr<IZeltoSwitchChannel> channel;
    CComPtr<IZeltoSwitchParallelIO> port;
    CComPtr<IZeltoSwitchAttenuator> attenuator;
};

} // namespace

TEST_F(RepCapObjectsTest, EachObjectSaysWhichOfItsInterfacesSetErrorInformation) {
    struct Row {
        IUnknown* object;
        std::vector<IID> own; // its interfaces besides ISupportErrorInfo
    };
    const Row rows[] = {
        {channel.p,
         {IZeltoSwitchChannel::iid, IIviSwtchCharacteristics::iid, IZeltoSwitchCharacteristics::iid,
          IIviSwtchChannel::iid}},
        {port.p, {IZeltoSwitchParallelIO::iid}},
        {attenuator.p, {IZeltoSwitchAttenuator::iid}},
    };
    for (const Row& row : rows) {
        CComPtr<ISupportErrorInfo> support;
        ASSERT_EQ(row.object->QueryInterface(ISupportErrorInfo::iid, reinterpret_cast<void**>(&support.p)),
                  S_OK);
        for (const IID& iid : row.own)
            EXPECT_EQ(support->InterfaceSupportsErrorInfo(iid), S_OK);
        // IZeltoSwitch and IIviSwtchPath belong to the driver object, not to these three, so they
        // must get S_FALSE. An implementation that answers S_OK to everything fails here.
        for (const IID& iid : {ISupportErrorInfo::iid, IID_IUnknown, IZeltoSwitch::iid, IIviSwtchPath::iid})
            EXPECT_EQ(support->InterfaceSupportsErrorInfo(iid), S_FALSE);
        // One identity: IUnknown of the object and of its error-information interface agree.
        IUnknown* direct = nullptr;
        IUnknown* throughSupport = nullptr;
        // Each successful QueryInterface adds a reference that a raw pointer doesn't give back,
        // hence the two Release calls at the end of the loop body.
        ASSERT_EQ(row.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&direct)), S_OK);
        ASSERT_EQ(support->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&throughSupport)), S_OK);
        EXPECT_EQ(direct, throughSupport);
        // An object with several interface bases has an IUnknown address in each. This cast gives
        // the one inside its ISupportErrorInfo base, so equality shows which base answers for
        // IUnknown.
        EXPECT_EQ(static_cast<IUnknown*>(support.p), direct) << "ISupportErrorInfo comes first";
        direct->Release();
        throughSupport->Release();
    }
}

TEST_F(RepCapObjectsTest, DetachedChannelStillHandsOutItsCharacteristics) {
    CComPtr<IIviSwtchChannel> classChannel;
    ASSERT_EQ(channel->QueryInterface(IIviSwtchChannel::iid, reinterpret_cast<void**>(&classChannel.p)),
              S_OK);
    ASSERT_EQ(root()->Close(), S_OK);

    CComPtr<IZeltoSwitchCharacteristics> ratings;
    EXPECT_EQ(channel->get_Characteristics(&ratings), S_OK) << TakeErrorInfo().description;
    ASSERT_NE(ratings.p, nullptr);
    CComPtr<IIviSwtchCharacteristics> classRatings;
    EXPECT_EQ(classChannel->get_Characteristics(&classRatings), S_OK) << TakeErrorInfo().description;
    ASSERT_NE(classRatings.p, nullptr);
    // A null output is reported as such even with the driver closed: the status is kNullPointer,
    // not kNotInitialized, and the description names the method and parameter.
    EXPECT_EQ(channel->get_Characteristics(static_cast<IZeltoSwitchCharacteristics**>(nullptr)),
              kNullPointer);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: Null pointer passed for method 'get_Characteristics', parameter 'val'.");
    EXPECT_EQ(classChannel->get_Characteristics(static_cast<IIviSwtchCharacteristics**>(nullptr)),
              kNullPointer);
    // What the characteristics say needs the instrument.
    double limit = 7.0;
    EXPECT_EQ(ratings->get_ACVoltageMax(&limit), kNotInitialized);
    EXPECT_EQ(TakeErrorInfo().description,
              "ZeltoSwitch: A connection to the instrument has not been established.");
    // A refused getter must leave its output alone: the 7.0 set beforehand is still there.
    EXPECT_EQ(limit, 7.0);
    EXPECT_EQ(classRatings->get_DCVoltageMax(&limit), kNotInitialized);
    VARIANT_BOOL flag = VARIANT_TRUE;
    EXPECT_EQ(channel->get_IsSourceChannel(&flag), kNotInitialized);
    LONG data = 3;
    // The port and the attenuator come from SetUp too, and the one Close on the root has detached
    // them.
    EXPECT_EQ(port->get_Data(&data), kNotInitialized);
    EXPECT_EQ(attenuator->get_Setting(&limit), kNotInitialized);
}
