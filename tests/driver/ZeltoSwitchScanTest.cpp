// Both scan interfaces on a simulated multiplexer card: every value table both ways, the refusals
// of values without a counterpart, the cached counts, and a scan run through the class interface.
#include "driver/DriverFixture.h"
#include "driver/EnumCalls.h"

using drvtest::DriverFixture;
using fwtest::TakeErrorInfo;

namespace {

// What a class getter answers when the product holds a value without a class counterpart; the code
// below it is the answer of class setters and configure calls in the opposite case.
constexpr HRESULT kNoClassValue = static_cast<HRESULT>(0x80044100u);
constexpr HRESULT kNoProductValue = static_cast<HRESULT>(0x80047013u);

// Holds both interfaces of one opened driver, so a value written through one can be read through
// the other. The ASSERTs in SetUp are fatal and GoogleTest then skips the test body, so tests may
// use product and cls without a null check.
struct ScanFixture : DriverFixture {
    void SetUp() override {
        ASSERT_EQ(open(), S_OK) << TakeErrorInfo().description;
        ASSERT_EQ(root()->get_Scan(&product), S_OK);
        ASSERT_EQ(static_cast<IIviSwtch*>(driver)->get_Scan(&cls), S_OK);
    }
    CComPtr<IZeltoSwitchScan> product;
    CComPtr<IIviSwtchScan> cls;
};

using drvtest::getLong;
using drvtest::putLong;

// One enumeration property under test. The function pointers reduce differently typed accessors to
// plain LONG signatures, so a single loop can drive the rows and pass numbers that are not
// enumerators.
struct EnumRow {
    const char* what;
    HRESULT (*classPut)(IIviSwtchScan*, LONG);
    HRESULT (*classGet)(IIviSwtchScan*, LONG*);
    HRESULT (*productPut)(IZeltoSwitchScan*, LONG);
    HRESULT (*productGet)(IZeltoSwitchScan*, LONG*);
    std::vector<std::pair<LONG, LONG>> pairs; // {class, product}
    LONG classWithout;                        // refused going in
    // Used just when refusedOut is set; a null refusedOut skips the outgoing half, as the Mode row
    // does with its -1.
    LONG productWithout;                      // refused coming out
    const char* refusedIn;
    const char* refusedOut;
};

} // namespace

TEST_F(ScanFixture, EnumValuesMapBothWaysAndRefuseWhatHasNoCounterpart) {
    // Mode is the row where the numbers differ: class 0, 1 and 2 become product 2, 0 and 1, so
    // code that passed the value through unchanged would fail. In the other two rows the paired
    // numbers are equal and the refusals carry the weight.
    const EnumRow rows[] = {
        {"Mode",
         &putLong<&IIviSwtchScan::put_Mode, IIviSwtchScan>,
         &getLong<&IIviSwtchScan::get_Mode, IIviSwtchScan>,
         &putLong<&IZeltoSwitchScan::put_Mode, IZeltoSwitchScan>,
         &getLong<&IZeltoSwitchScan::get_Mode, IZeltoSwitchScan>,
         {{0, 2}, {1, 0}, {2, 1}},
         3,
         -1,
         "ZeltoSwitch: Does not support this class-compliant feature: Enumeration value 'Undefined' passed "
         "as the "
         "value for parameter 'Mode' in method 'IIviSwtchScan_put_Mode'.",
         nullptr},
        {"Input",
         &putLong<&IIviSwtchScan::put_Input, IIviSwtchScan>,
         &getLong<&IIviSwtchScan::get_Input, IIviSwtchScan>,
         &putLong<&IZeltoSwitchScan::put_Input, IZeltoSwitchScan>,
         &getLong<&IZeltoSwitchScan::get_Input, IZeltoSwitchScan>,
         {{1, 1}, {2, 2}, {3, 3}},
         111,
         1000,
         "ZeltoSwitch: Does not support this class-compliant feature: Enumeration value 'TTL0' passed as the "
         "value for parameter 'val' in method 'IIviSwtchScan_put_Input'.",
         "ZeltoSwitch: The instrument's configuration for Scan trigger input has the value BPL0 - there is "
         "no "
         "class compliant representation for it."},
        {"AdvancedOutput",
         &putLong<&IIviSwtchScan::put_AdvancedOutput, IIviSwtchScan>,
         &getLong<&IIviSwtchScan::get_AdvancedOutput, IIviSwtchScan>,
         &putLong<&IZeltoSwitchScan::put_AdvancedOutput, IZeltoSwitchScan>,
         &getLong<&IZeltoSwitchScan::get_AdvancedOutput, IZeltoSwitchScan>,
         {{0, 0}, {2, 2}},
         5,
         1100,
         "ZeltoSwitch: Does not support this class-compliant feature: Enumeration value 'GPIBSRQ' passed as "
         "the "
         "value for parameter 'val' in method 'IIviSwtchScan_put_AdvancedOutput'.",
         "ZeltoSwitch: The instrument's configuration for Scan advanced output has the value PXI0 - there is "
         "no "
         "class compliant representation for it."},
    };
    for (const EnumRow& row : rows) {
        SCOPED_TRACE(row.what);
        for (auto [classValue, productValue] : row.pairs) {
            // -7 appears in no pair, so a getter that succeeds without writing its output is
            // caught.
            LONG seen = -7;
            // For Mode, class 0 must show as product 2 and come back as class 0, which covers both
            // directions of the table.
            ASSERT_EQ(row.classPut(cls.p, classValue), S_OK) << TakeErrorInfo().description;
            EXPECT_EQ(row.productGet(product.p, &seen), S_OK);
            EXPECT_EQ(seen, productValue);
            EXPECT_EQ(row.classGet(cls.p, &seen), S_OK);
            EXPECT_EQ(seen, classValue);
        }
        EXPECT_EQ(row.classPut(cls.p, row.classWithout), kNoProductValue);
        EXPECT_EQ(TakeErrorInfo().description, row.refusedIn);
        if (row.refusedOut) {
            // The value has to go in through the product interface, because the class interface
            // cannot express it. For Input, product 1000 is accepted here and the class getter
            // then fails.
            ASSERT_EQ(row.productPut(product.p, row.productWithout), S_OK) << TakeErrorInfo().description;
            LONG seen = -7;
            EXPECT_EQ(row.classGet(cls.p, &seen), kNoClassValue);
            // The failing getter must overwrite the -7 with 0 rather than leave the caller's
            // variable as it was.
            EXPECT_EQ(seen, 0);
            EXPECT_EQ(TakeErrorInfo().description, row.refusedOut);
        }
    }
}

TEST_F(ScanFixture, ConfigureCallsMapTheirArgumentsInOrder) {
    // Both arguments lack a counterpart here, so the parameter named in the error shows which one
    // is checked first.
    EXPECT_EQ(cls->ConfigureTrigger(0.0, IviSwtchTriggerInputTTL0, IviSwtchScanAdvancedOutputGPIBSRQ),
              kNoProductValue);
    EXPECT_NE(TakeErrorInfo().description.find("'TriggerInput'"), std::string::npos)
        << "the input is checked first";
    EXPECT_EQ(
        cls->ConfigureTrigger(0.0, IviSwtchTriggerInputSoftwareTrigger, IviSwtchScanAdvancedOutputGPIBSRQ),
        kNoProductValue);
    EXPECT_NE(TakeErrorInfo().description.find("'AdvancedOutput'"), std::string::npos);
    // 7 is none of the Mode values in the table above; such a number must give the same refusal as
    // a named value without a counterpart.
    EXPECT_EQ(
        cls->ConfigureList(CComBSTR{std::string_view("COM->CH1")}, static_cast<IviSwtchScanModeEnum>(7)),
        kNoProductValue);

    // A scan run through the class interface.
    ASSERT_EQ(cls->ConfigureTrigger(0.0, IviSwtchTriggerInputImmediate, IviSwtchScanAdvancedOutputNone), S_OK)
        << TakeErrorInfo().description;
    ASSERT_EQ(
        cls->ConfigureList(CComBSTR{std::string_view("COM->CH1;COM->CH2")}, IviSwtchScanModeBreakBeforeMake),
        S_OK)
        << TakeErrorInfo().description;
    auto mode = static_cast<ZeltoSwitchScanModeEnum>(-1);
    EXPECT_EQ(product->get_Mode(&mode), S_OK);
    // Product 0 is the counterpart of class 1 in the Mode row, so ConfigureList must convert its
    // mode just as put_Mode does.
    EXPECT_EQ(mode, 0) << "break before make";
    BSTR list = nullptr;
    EXPECT_EQ(cls->get_List(&list), S_OK);
    EXPECT_EQ(take(list), "COM->CH1;COM->CH2");
    ASSERT_EQ(cls->Initiate(), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(cls->WaitForScanComplete(1000), S_OK) << TakeErrorInfo().description;
    EXPECT_EQ(product->put_Delay(-1.0), static_cast<HRESULT>(0x80018003u));
}

TEST_F(ScanFixture, CountsAreCachedWhileCachingIsOn) {
    LONG rows = -1, columns = -1;
    // The rows are read through the class interface and the columns through the product one, yet
    // both cache entries below carry product names: the class getter must fill the product's
    // entry.
    EXPECT_EQ(cls->get_NumberOfRows(&rows), S_OK);
    EXPECT_EQ(product->get_NumberOfColumns(&columns), S_OK);
    EXPECT_EQ(driver->GetCacheEntry<std::int32_t>("IZeltoSwitchScan.NumberOfRows")->IsValid(), true);
    EXPECT_EQ(driver->GetCacheEntry<std::int32_t>("IZeltoSwitchScan.NumberOfColumns")->IsValid(), true);
    CComPtr<IIviDriverOperation> operation = as<IIviDriverOperation>();
    // Switching caching off has to invalidate what is already cached, not merely stop new entries.
    EXPECT_EQ(operation->put_Cache(VARIANT_FALSE), S_OK);
    EXPECT_EQ(driver->GetCacheEntry<std::int32_t>("IZeltoSwitchScan.NumberOfRows")->IsValid(), false);
    LONG again = -1;
    EXPECT_EQ(product->get_NumberOfRows(&again), S_OK);
    EXPECT_EQ(again, rows);
}
