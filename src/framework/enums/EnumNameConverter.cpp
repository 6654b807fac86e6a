/*
 * Builds one table of value and name pairs for each switch enum and finds the table by enum name.
 * Regular series of trigger lines are generated from a prefix, a tag and a first value, while the
 * other constants are written out. The tables are built together on the first use, which happens
 * during static initialisation, and are not changed afterwards. Product and class enums number
 * similar constants differently, so a value means something only together with its enum name.
 */
#include "framework/enums/EnumNameConverter.h"

#include <map>

namespace framework {
namespace {

using Constants = std::vector<std::pair<std::int32_t, std::string>>;

// Adds prefix + tag + n for n = 0 .. count - 1 with the values first + n.
void run(Constants& c, const std::string& prefix, const char* tag, std::int32_t first, int count) {
    // A count of zero or less adds nothing.
    for (int n = 0; n < count; ++n)
        c.emplace_back(first + n, prefix + tag + std::to_string(n));
}

Constants productTriggerInputs() {
    const std::string p = "ZeltoSwitchTriggerInput";
    Constants c = {{1, p + "Immediate"}, {2, p + "External"}, {3, p + "SwTrigFunc"}, {1200, p + "LXISync"}};
    // Yields BPL0 = 1000 up to BPL7 = 1007. The PXI series below likewise takes 1100 to 1107,
    // clear of 1120 and 1200.
    run(c, p, "BPL", 1000, 8);
    c.emplace_back(125, p + "PXIStar");
    run(c, p, "PXI", 1100, 8);
    c.emplace_back(1120, p + "PXIe_DSTARB");
    return c;
}

// Differs from the trigger inputs at both ends of the list: 0 is None, there is no Immediate or
// SwTrigFunc, and the last line is DSTARC at 1121 where the inputs have DSTARB at 1120.
Constants productAdvancedOutputs() {
    const std::string p = "ZeltoSwitchAdvancedOutput";
    Constants c = {{0, p + "None"}, {2, p + "External"}, {1200, p + "LXISync"}};
    run(c, p, "BPL", 1000, 8);
    c.emplace_back(125, p + "PXIStar");
    run(c, p, "PXI", 1100, 8);
    c.emplace_back(1121, p + "PXIe_DSTARC");
    return c;
}

// The class's trigger lines, shared by its trigger inputs and advanced outputs.
void classLines(Constants& c, const std::string& p) {
    // The eight TTL lines take 111 to 118 and end right before ECL0 at 119. A larger count would
    // collide with it, and since the converter keeps the first name for a value, 119 would then
    // read as TTL8.
    run(c, p, "TTL", 111, 8);
    c.emplace_back(119, p + "ECL0");
    c.emplace_back(120, p + "ECL1");
    c.emplace_back(125, p + "PXIStar");
    // Seven lines, RTSI0 = 140 to RTSI6 = 146.
    run(c, p, "RTSI", 140, 7);
}

Constants classTriggerInputs() {
    const std::string p = "IviSwtchTriggerInput";
    Constants c = {{1, p + "Immediate"}, {2, p + "External"}, {3, p + "SwTrigFunc"}};
    classLines(c, p);
    return c;
}

Constants classAdvancedOutputs() {
    const std::string p = "IviSwtchAdvancedOutput";
    // GPIBSRQ exists only on the output side, so it is added here and not in the shared lines.
    Constants c = {{0, p + "None"}, {2, p + "External"}, {5, p + "GPIBSRQ"}};
    classLines(c, p);
    return c;
}

const std::map<std::string, CEnumNameConverter<std::int32_t>>& converters() {
    // A function-local static is built once, even with several threads calling. As the map does
    // not change later, pointers to its converters stay valid until the library's statics are
    // destroyed.
    static const std::map<std::string, CEnumNameConverter<std::int32_t>> all = [] {
        std::map<std::string, CEnumNameConverter<std::int32_t>> m;
        auto add = [&m](const char* name, const Constants& c) {
            // emplace keeps the first table if a name is added twice; the second would be dropped
            // silently.
            m.emplace(name, CEnumNameConverter<std::int32_t>(c));
        };
        add("ZeltoSwitchPathCapabilityEnum", {{100, "ZeltoSwitchPathAvailable"},
                                              {101, "ZeltoSwitchPathExists"},
                                              {102, "ZeltoSwitchPathUnsupported"},
                                              {103, "ZeltoSwitchPathRsrcInUse"},
                                              {104, "ZeltoSwitchPathSourceConflict"},
                                              {105, "ZeltoSwitchPathChannelNotAvailable"},
                                              {106, "ZeltoSwitchPathChannelOneUnknown"},
                                              {107, "ZeltoSwitchPathChannelTwoUnknown"},
                                              {108, "ZeltoSwitchPathCannotConnectToItself"},
                                              {109, "ZeltoSwitchPathWireModeMismatch"}});
        // Not the class numbering: here 0 is BreakBeforeMake and 2 is None, while in
        // IviSwtchScanModeEnum 0 is None and 2 is BreakAfterMake. Passing a raw value from one
        // enum to the other changes its meaning.
        add("ZeltoSwitchScanModeEnum", {{2, "ZeltoSwitchScanModeNone"},
                                        {0, "ZeltoSwitchScanModeBreakBeforeMake"},
                                        {1, "ZeltoSwitchScanModeBreakAfterMake"}});
        add("ZeltoSwitchTriggerInputEnum", productTriggerInputs());
        add("ZeltoSwitchAdvancedOutputEnum", productAdvancedOutputs());
        // Indeterminate is 1004, outside the 600 series, so the states cannot be handled as one
        // continuous range.
        add("ZeltoSwitchRelayStateEnum", {{600, "ZeltoSwitchRelayStateOpen"},
                                          {601, "ZeltoSwitchRelayStateClosed"},
                                          {602, "ZeltoSwitchRelayStateCommandedOpen"},
                                          {603, "ZeltoSwitchRelayStateCommandedClosed"},
                                          {1004, "ZeltoSwitchRelayStateIndeterminate"}});
        add("ZeltoSwitchSelfTestStatusEnum", {{0, "ZeltoSwitchSelfTestStatusSuccess"},
                                              {1, "ZeltoSwitchSelfTestStatusFailed"},
                                              {2, "ZeltoSwitchSelfTestStatusRunning"},
                                              {3, "ZeltoSwitchSelfTestStatusNotStarted"},
                                              {4, "ZeltoSwitchSelfTestStatusWarning"},
                                              {5, "ZeltoSwitchSelfTestStatusError"}});
        // These values overlap other enums: 1000 is Rise here but BPL0 among the product's trigger
        // inputs.
        add("ZeltoSwitchDetectionEnum", {{1000, "ZeltoSwitchDetectionRise"},
                                         {1001, "ZeltoSwitchDetectionFall"},
                                         {1002, "ZeltoSwitchDetectionHigh"},
                                         {1003, "ZeltoSwitchDetectionLow"}});
        // The same six outcomes start at 100 in the product enum, so Available is 1 here and 100
        // there. The product's last four outcomes have no class counterpart.
        add("IviSwtchPathCapabilityEnum", {{1, "IviSwtchPathAvailable"},
                                           {2, "IviSwtchPathExists"},
                                           {3, "IviSwtchPathUnsupported"},
                                           {4, "IviSwtchPathRsrcInUse"},
                                           {5, "IviSwtchPathSourceConflict"},
                                           {6, "IviSwtchPathChannelNotAvailable"}});
        add("IviSwtchScanModeEnum", {{0, "IviSwtchScanModeNone"},
                                     {1, "IviSwtchScanModeBreakBeforeMake"},
                                     {2, "IviSwtchScanModeBreakAfterMake"}});
        add("IviSwtchTriggerInputEnum", classTriggerInputs());
        add("IviSwtchAdvancedOutputEnum", classAdvancedOutputs());
        return m;
    }();
    return all;
}

// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool convertersMadeAtLoad = (converters(), true);

} // namespace

// The name must match exactly, including case, unlike the lookup of command converters. The result
// points into the shared table, so the caller must not delete it.
const IEnumNameConverter* EnumNameConverter(const std::string& enumName) {
    auto it = converters().find(enumName);
    return it == converters().end() ? nullptr : &it->second;
}

} // namespace framework
