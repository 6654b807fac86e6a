// What a session keeps of its driver object: the object from the global interface table at the
// first call, each interface asked of it once, and all of it let go when the session closes.
#include <map>

#include "IvicFixture.h"

namespace ivic::test {
namespace {

struct CountingDriver : FakeDriver {
    static inline std::map<IID, int> asked;
    HRESULT QueryInterface(REFIID riid, void** object) override {
        ++asked[riid];
        return FakeDriver::QueryInterface(riid, object);
    }
};

class SessionInterfaces : public IvicSession {
protected:
    void SetUp() override {
        IvicSession::SetUp();
        CountingDriver::asked.clear();
        driverClass = std::make_unique<DriverClassRegistration>(
            [] { return static_cast<IUnknown*>(static_cast<IIviDriver*>(new CountingDriver)); });
    }
};

TEST_F(SessionInterfaces, EachInterfaceIsAskedForOnceAndGoesWithTheSession) {
    open();
    const int unknownsAtOpen = CountingDriver::asked[IUnknown::iid];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), VI_SUCCESS);
        ViBoolean debounced = VI_FALSE;
        EXPECT_EQ(ZeltoSwitch_IsDebounced(vi, &debounced), VI_SUCCESS);
        ViInt32 mode = -1;
        EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "", IVISWTCH_ATTR_SCAN_MODE, &mode), VI_SUCCESS);
    }
    EXPECT_EQ(CountingDriver::asked[IIviSwtchPath::iid], 1);
    EXPECT_EQ(CountingDriver::asked[IIviSwtchScan::iid], 1);
    EXPECT_EQ(CountingDriver::asked[IUnknown::iid], unknownsAtOpen + 1) << "one fetch from the table";
    EXPECT_EQ(FakeDriver::alive.load(), 1);
    ASSERT_EQ(ZeltoSwitch_close(vi), VI_SUCCESS);
    EXPECT_EQ(FakeDriver::alive.load(), 0) << "what the session kept went with it";
    EXPECT_EQ(ZeltoSwitch_Connect(vi, "CH1", "R1"), ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    vi = VI_NULL;
}

// An interface the object does not offer is asked for again next time, with the same answer.
TEST_F(SessionInterfaces, ARefusedInterfaceIsNotKept) {
    open();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ZeltoSwitch_SelfTestInitiate(vi), static_cast<ViStatus>(0x80000000));
    EXPECT_EQ(CountingDriver::asked[IZeltoSwitchInstrumentSpecificSelfTest::iid], 2);
}

} // namespace
} // namespace ivic::test
