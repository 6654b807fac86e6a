/*
 * Drives the attribute getters and setters of the C interface against a fake driver and checks the
 * status, the value and the error text that come back. A call picks a table row by its ID, is
 * refused there if the ID, type or direction does not fit, and otherwise runs the row's accessor
 * on the driver object. The session tests call open() first, then compare what the caller receives
 * with the state of the fake behind the session, reached through last. Output variables often
 * start with a value that no successful call would leave, so that an untouched output can be told
 * from a written one.
 */
#include <set>

#include "IvicFixture.h"
#include "ivic/attributes/AttributeTable.h"

namespace ivic::test {
namespace {

constexpr ViStatus kBadAttribute = ZELTOSWITCH_ERROR_INVALID_ATTRIBUTE;
constexpr ViStatus kWrongType = ZELTOSWITCH_ERROR_INVALID_TYPE;
constexpr ViStatus kReadOnly = ZELTOSWITCH_ERROR_ATTR_NOT_WRITEABLE;

TEST(AttributeTable, HoldsTheNinetyRowsOfFourTypes) {
    const auto& rows = attributeRows();
    EXPECT_EQ(rows.size(), 90u);
    std::set<ViAttr> ids;
    int writable = 0;
    for (const AttributeRow& row : rows) {
        // insert reports false for an ID already seen, so a duplicated row fails here even when
        // the total is still right.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        // The codes stand for the Int32, Real64, Boolean and String accessors. No row has the
        // Int64 or session type, so those accessors can only be refused, as the cases below show.
        const ViInt32 type = attributeTypeCode(row.entry);
        EXPECT_TRUE(type == 1 || type == 3 || type == 4 || type == 6) << row.id;
        // The entry is a variant with one alternative for each type; the generic lambda reads its
        // get and set pointers without knowing which one is held.
        std::visit(
            [&](const auto& access) {
                EXPECT_NE(access.get, nullptr) << row.id;
                // A null setter marks a read-only row. The comparison adds 1 or 0, so 28 of the 90
                // rows are writable and 62 are not.
                writable += access.set != nullptr;
            },
            row.entry);
    }
    EXPECT_EQ(writable, 28);
    EXPECT_EQ(attributeTypeCode(*findAttribute(IVISWTCH_ATTR_SCAN_LIST)), 6);
    // No row has ID 0, and a lookup that fails gives null; the refusal cases use the same ID as an
    // unknown attribute.
    EXPECT_EQ(findAttribute(0), nullptr);
}

// Refusals that need no driver: the dispatch answers before any accessor runs.
struct RefusalCase {
    // Selects the function in callByName, so it must be spelled exactly as there.
    const char* call;
    ViAttr id;
    ViStatus status;
    const char* text;
};

class AttributeRefusals : public IvicSession, public ::testing::WithParamInterface<RefusalCase> {};

// Turns the name in a case into a real call with an empty selector and a fixed value. Outputs are
// dropped, since a refused call has none worth checking. A name that is not listed returns
// VI_SUCCESS, which no case expects, so a misspelt case fails and is not skipped.
ViStatus callByName(const std::string& call, ViSession vi, ViAttr id) {
    ViInt32 i32 = 0;
    ViInt64 i64 = 0;
    ViReal64 r = 0;
    ViSession s = 0;
    if (call == "GetInt64") return ZeltoSwitch_GetAttributeViInt64(vi, "", id, &i64);
    if (call == "SetInt64") return ZeltoSwitch_SetAttributeViInt64(vi, "", id, 0);
    if (call == "GetSession") return ZeltoSwitch_GetAttributeViSession(vi, "", id, &s);
    if (call == "SetSession") return ZeltoSwitch_SetAttributeViSession(vi, "", id, 0);
    if (call == "SetInt32") return ZeltoSwitch_SetAttributeViInt32(vi, "", id, 1);
    if (call == "GetInt32") return ZeltoSwitch_GetAttributeViInt32(vi, "", id, &i32);
    if (call == "GetReal64") return ZeltoSwitch_GetAttributeViReal64(vi, "", id, &r);
    if (call == "SetString") return ZeltoSwitch_SetAttributeViString(vi, "", id, "x");
    if (call == "SetBoolean") return ZeltoSwitch_SetAttributeViBoolean(vi, "", id, VI_TRUE);
    return VI_SUCCESS;
}

TEST_P(AttributeRefusals, ReportTheStatusWithItsText) {
    const RefusalCase& c = GetParam();
    open();
    EXPECT_EQ(callByName(c.call, vi, c.id), c.status);
    // The recorded error must hold the same status as the one returned, together with the full
    // text.
    EXPECT_EQ(error(vi), std::make_pair(c.status, std::string(c.text)));
}

// The cases fix the order of the checks. ID 0 through GetInt64 reports an unknown attribute
// although no row has that type, so the ID is looked up before the type is compared. ID 1050302 is
// refused by GetSession for its type and by SetString as read-only, so a matching type is needed
// before the missing setter is reported.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, AttributeRefusals,
    ::testing::Values(
        RefusalCase{"GetInt64", 1250021, kWrongType, "Wrong attribute accessor invoked for attribute type."},
        RefusalCase{"SetSession", 1250021, kWrongType,
                    "Wrong attribute accessor invoked for attribute type."},
        RefusalCase{"GetSession", 1050302, kWrongType,
                    "Wrong attribute accessor invoked for attribute type."},
        RefusalCase{"GetReal64", 1250021, kWrongType, "Wrong attribute accessor invoked for attribute type."},
        RefusalCase{"GetInt64", 0, kBadAttribute, "Attribute ID not recognized."},
        RefusalCase{"SetInt64", 1250100, kBadAttribute, "Attribute ID not recognized."},
        RefusalCase{"SetInt32", 1250019, kReadOnly, "Attribute is read-only."},
        RefusalCase{"SetString", 1050302, kReadOnly, "Attribute is read-only."},
        RefusalCase{"SetBoolean", 1250024, kReadOnly, "Attribute is read-only."},
        RefusalCase{"SetInt32", 1151007, kReadOnly, "Attribute is read-only."}));

TEST_F(IvicSession, ClassAndProductValuesPassUnchanged) {
    open();
    // Starts at -1 so that the 0 expected below can only come from the getter.
    ViInt32 mode = -1;
    ASSERT_EQ(ZeltoSwitch_SetAttributeViInt32(vi, nullptr, IVISWTCH_ATTR_SCAN_MODE, IVISWTCH_VAL_NONE),
              VI_SUCCESS);
    // The bracket is never closed, yet the call succeeds: a session attribute does not parse its
    // selector. The setter above passes a null selector for the same reason.
    ASSERT_EQ(ZeltoSwitch_GetAttributeViInt32(vi, "[ignored", IVISWTCH_ATTR_SCAN_MODE, &mode), VI_SUCCESS);
    EXPECT_EQ(mode, 0);
    ViReal64 delay = 0;
    ASSERT_EQ(ZeltoSwitch_GetAttributeViReal64(vi, "", IVISWTCH_ATTR_SCAN_DELAY, &delay), VI_SUCCESS);
    // This test never sets the delay, so 0.25 is the driver's own value, passed on without a
    // change of unit.
    EXPECT_DOUBLE_EQ(delay, 0.25);
}

TEST_F(IvicSession, BooleansAreExactlyOneOrZero) {
    open();
    // The C side counts any non-zero value as true, while COM's VARIANT_TRUE is -1. The setter
    // must therefore translate; handing 2 or 1 straight on would store something that does not
    // equal VARIANT_TRUE.
    ASSERT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "", IVI_ATTR_QUERY_INSTRUMENT_STATUS, 2), VI_SUCCESS);
    EXPECT_EQ(last->queryStatus, VARIANT_TRUE);
    // 7 is neither boolean, so the check below shows that the getter wrote exactly VI_TRUE and
    // turned the stored -1 into 1.
    ViBoolean value = 7;
    ASSERT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_QUERY_INSTRUMENT_STATUS, &value),
              VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE);
    ASSERT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "", IVISWTCH_ATTR_IS_SCANNING, &value), VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE) << "any non-zero VARIANT_BOOL reads as VI_TRUE here";
    ASSERT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "", IVI_ATTR_QUERY_INSTRUMENT_STATUS, VI_FALSE),
              VI_SUCCESS);
    EXPECT_EQ(last->queryStatus, VARIANT_FALSE);
}

TEST_F(IvicSession, NullValuePointers) {
    open();
    // This row refuses the null pointer with a status of its own, unlike the row further down, so
    // the two cannot share one expected result.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "", IVISWTCH_ATTR_IS_SCANNING, nullptr),
              ZELTOSWITCH_ERROR_NULL_POINTER);
    EXPECT_EQ(error(vi).second, "Parameter AttributeValue is VI_NULL.");
    ZeltoSwitch_ClearError(vi);
    // This one asks the driver first, then reports the plain failure, with the pointer's text.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "", IVI_ATTR_QUERY_INSTRUMENT_STATUS, nullptr),
              static_cast<ViStatus>(0x80000000));
    // The status is the plain failure but the text still names the parameter; the generic text
    // that goes with this status elsewhere must not replace it.
    EXPECT_EQ(error(vi), std::make_pair(static_cast<ViStatus>(0x80000000),
                                        std::string("Parameter AttributeValue is VI_NULL.")));
}

TEST_F(IvicSession, ComFailureOfAPropertyCarriesTheComText) {
    open();
    EXPECT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "", IVI_ATTR_SIMULATE, VI_FALSE),
              static_cast<ViStatus>(0xBFFA0062));
    // The text is the driver's own description behind a "ZeltoSwitch: " prefix, not a standard
    // text looked up from the status.
    EXPECT_EQ(error(vi).second, "ZeltoSwitch: The simulation state cannot be changed.");
}

struct StringCase {
    // The buffer size told to the getter; the real buffer in the test is always 32 bytes.
    ViInt32 size;
    // A positive status is not an error: it is the size the caller needs, terminator included.
    ViStatus status;
    const char* written;
};

class StringAttribute : public IvicSession, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringAttribute, ScanListFollowsTheStringOutRule) {
    open(); // "CH1->R1;CH2->R1", 15 characters
    // Big enough for the whole list, which matters for the negative size, where the getter copies
    // without a limit. The initial text shows whether anything was written.
    char buffer[32] = "untouched";
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(vi, "", IVISWTCH_ATTR_SCAN_LIST, GetParam().size, buffer),
              GetParam().status);
    EXPECT_STREQ(buffer, GetParam().written);
}

// The list has 15 characters and needs 16 bytes with its terminator. Size 0 writes nothing and
// returns 16; size 4 writes three characters and a terminator and also returns 16; size 16 fits
// exactly and returns 0. A negative size copies everything and returns 0.
INSTANTIATE_TEST_SUITE_P(Sizes, StringAttribute,
                         ::testing::Values(StringCase{0, 16, "untouched"}, StringCase{4, 16, "CH1"},
                                           StringCase{16, 0, "CH1->R1;CH2->R1"},
                                           StringCase{-5, 0, "CH1->R1;CH2->R1"}));

TEST_F(IvicSession, StringSetterAndTheRowsThatNeedNoSession) {
    open();
    ASSERT_EQ(ZeltoSwitch_SetAttributeViString(vi, "", IVISWTCH_ATTR_SCAN_LIST, "CH3->R2"), VI_SUCCESS);
    EXPECT_EQ(last->scanList, "CH3->R2");

    char text[128] = "";
    EXPECT_EQ(
        ZeltoSwitch_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, sizeof text, text),
        VI_SUCCESS);
    EXPECT_STREQ(text, "ZeltoSwitch");
    // Asking for the size needs no buffer: 11 characters and the terminator make 12.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, 0, nullptr), 12);
    // 12345 is no open session, yet the call succeeds, so this row never looks the handle up.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(12345, "", IVI_ATTR_SPECIFIC_DRIVER_PREFIX, sizeof text, text),
              VI_SUCCESS);

    // Identity rows for VI_NULL ask a fresh, uninitialised driver object, released at once.
    const int before = FakeDriver::alive;
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_DESCRIPTION, sizeof text,
                                               text),
              VI_SUCCESS);
    EXPECT_STREQ(text, "Software driver for Orv Switching instruments");
    ViInt32 major = 0;
    EXPECT_EQ(ZeltoSwitch_GetAttributeViInt32(VI_NULL, "", IVI_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION,
                                              &major),
              VI_SUCCESS);
    EXPECT_EQ(major, 3);
    // The open session's driver is in both counts, so equality means that the objects made for the
    // two reads above are gone again.
    EXPECT_EQ(FakeDriver::alive.load(), before);
    // The instrument's rows need the session.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViString(VI_NULL, "", IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION,
                                               sizeof text, text),
              ZELTOSWITCH_ERROR_INVALID_SESSION_HANDLE);
    EXPECT_EQ(
        ZeltoSwitch_GetAttributeViString(vi, "", IVI_ATTR_INSTRUMENT_FIRMWARE_REVISION, sizeof text, text),
        VI_SUCCESS);
    EXPECT_STREQ(text, "{\"103\": \"1.2.3\"}");
}

TEST_F(IvicSession, ChannelGetterReadsTheFirstItemButResolvesEveryName) {
    open();
    // Only CH1 is marked as a source, so the answer tells which item of a list was read.
    last->channels["CH1"]->isSource = VARIANT_TRUE;
    ViBoolean value = 7;
    ASSERT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "CH1,CH2", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              VI_SUCCESS);
    EXPECT_EQ(value, VI_TRUE);
    // Brackets around a single name change nothing, and CH2 answers with its own value.
    ASSERT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "[CH2]", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              VI_SUCCESS);
    EXPECT_EQ(value, VI_FALSE);

    value = 7;
    // CH1 alone could be read, but the unknown second name fails the whole call and leaves the
    // output at 7.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "CH1,nope", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              static_cast<ViStatus>(0xBFFA0020));
    EXPECT_EQ(error(vi).second, "ZeltoSwitch: Unknown channel name.");
    EXPECT_EQ(value, 7);

    // The getter refuses a range that the setter accepts in the next test, so the two do not share
    // one rule for selectors.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "CH1-CH3", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              ZELTOSWITCH_ERROR_BADLY_FORMED_SELECTOR);
    EXPECT_EQ(error(vi).second, "The repeated capability selector is badly-formed.");
    // "A" has one level and "B:X" has two; items of one list must agree in depth.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, "A,B:X", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              ZELTOSWITCH_ERROR_INVALID_NUMBER_OF_LEVELS_IN_SELECTOR);
    EXPECT_EQ(error(vi).second,
              "Invalid or inconsistent number of levels specified in repeated capability selector.");
    // The text of this error is not read here, so it has to be cleared before the next error can
    // be checked.
    EXPECT_EQ(ZeltoSwitch_GetAttributeViBoolean(vi, ",,", IVISWTCH_ATTR_IS_SOURCE_CHANNEL, &value),
              ZELTOSWITCH_ERROR_UNKNOWN_NAME_IN_SELECTOR);
    // The item gives no characteristics interface: the plain failure, with a text all the same.
    ZeltoSwitch_ClearError(vi);
    ViReal64 bandwidth = 0;
    EXPECT_EQ(ZeltoSwitch_GetAttributeViReal64(vi, "CH1", IVISWTCH_ATTR_BANDWIDTH, &bandwidth),
              static_cast<ViStatus>(0x80000000));
    EXPECT_EQ(error(vi), std::make_pair(static_cast<ViStatus>(0x80000000),
                                        std::string("An internal error has occurred: status 0x80000000.")));
}

TEST_F(IvicSession, ChannelSetterWritesEveryItemInOrderAndStopsAtAFailure) {
    open();
    ASSERT_EQ(
        ZeltoSwitch_SetAttributeViBoolean(vi, "CH1-CH3", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE),
        VI_SUCCESS);
    // The range is expanded to the channel between its ends, and the writes follow that order.
    EXPECT_EQ(last->channelWrites, (std::vector<std::string>{"CH1", "CH2", "CH3"}));
    EXPECT_EQ(last->channels["CH2"]->isConfiguration, VARIANT_TRUE);

    // Emptied so that the next check sees the writes of the second call alone.
    last->channelWrites.clear();
    EXPECT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "CH3,locked,CH1", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL,
                                                VI_FALSE),
              static_cast<ViStatus>(0xBFFA2009));
    EXPECT_EQ(error(vi).second, "ZeltoSwitch: locked channel"); // read, so that the next error is recorded
    // CH3 was written before the locked channel failed and is not rolled back; CH1, which comes
    // after it, was never reached and keeps the value from the first call.
    EXPECT_EQ(last->channelWrites, (std::vector<std::string>{"CH3"}));
    EXPECT_EQ(last->channels["CH1"]->isConfiguration, VARIANT_TRUE);

    // A range must ascend. This is refused as a bad range, not as a badly formed selector.
    EXPECT_EQ(
        ZeltoSwitch_SetAttributeViBoolean(vi, "CH3-CH1", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE),
        ZELTOSWITCH_ERROR_INVALID_RANGE_IN_SELECTOR);
    EXPECT_EQ(error(vi).second, "Invalid range specified in repeated capability selector.");
    // A selector that names nothing writes nothing and succeeds.
    EXPECT_EQ(ZeltoSwitch_SetAttributeViBoolean(vi, "[]", IVISWTCH_ATTR_IS_CONFIGURATION_CHANNEL, VI_TRUE),
              VI_SUCCESS);
}

} // namespace
} // namespace ivic::test
