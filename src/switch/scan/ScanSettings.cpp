// The scan settings: stored here, sent to the cards only by the trigger configuration and the start.
#include <utility>

#include "core/frame/MethodFrame.h"
#include "core/session/ImpZeltoInherent.h"
#include "switch/parts/ImpSwitchScan.h"
#include "switch/scan/ScanDelay.h"

namespace {

// Reads and changes the stored scan settings, with each body run as a lambda by frame::run under a
// spec that carries the call's name and its guards. Setters validate before they assign, so a
// refused value leaves the earlier setting in force. Continuous and Repeat describe the same thing
// and are updated together. The list is kept twice, as the caller's text and as parsed entries;
// Initiate later compiles the entries with the mode, repeat count and delay held here.
#define SCAN(name) "ImpSwitchScan::" name

constexpr unsigned kReadGuards = frame::kConnected | frame::kRelayModeOff;
// Settings can be read during a scan but not changed, hence the extra guard for setters.
constexpr unsigned kWriteGuards = kReadGuards | frame::kNotScanning;
constexpr ErrorCode kDelayTooLarge = errorCode(0x80018003);
constexpr ErrorCode kBadMode = errorCode(0x80018004);
constexpr ErrorCode kNoScanList = errorCode(0x80042004);

} // namespace

std::int32_t ImpSwitchScan::get_Continuous(bool& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_Continuous"), "Continuous", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = continuous; });
}

std::int32_t ImpSwitchScan::put_Continuous(bool val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_Continuous"), "Continuous", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        continuous = val;
        // Overwrites an earlier count: Repeat 5 followed by Continuous false leaves 0, so a caller
        // who wants a count sets Repeat last.
        repeat = val ? -1 : 0;
    });
}

std::int32_t ImpSwitchScan::get_Repeat(std::int32_t& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_Repeat"), "Repeat", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = repeat; });
}

std::int32_t ImpSwitchScan::put_Repeat(std::int32_t val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_Repeat"), "Repeat", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        repeat = val;
        // Below -1 the pass count means nothing to the cards; Continuous is left as it was.
        if (val == -1) continuous = true;
        // Initiate uses -1 whenever continuous is true, so a flag left over from before would
        // override the count. Repeat 3 after -1 gives repeat 3 and continuous false.
        if (val >= 0) continuous = false;
    });
}

std::int32_t ImpSwitchScan::get_Delay(double& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_Delay"), "Delay", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = delay; });
}

std::int32_t ImpSwitchScan::put_Delay(double val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_Delay"), "Delay", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        if (!scanDelayFits(val)) frame::raise(core->errorManager(), kDelayTooLarge);
        delay = val;
    });
}

std::int32_t ImpSwitchScan::get_IsScanning(bool& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_IsScanning"), "IsScanning", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] {
        // Must come before the read: initiated was set by Initiate and may be out of date until
        // the query has run.
        QueryIsScanning();
        val = initiated;
    });
}

std::int32_t ImpSwitchScan::get_List(std::string& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_List"), "List", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = list; });
}

std::int32_t ImpSwitchScan::put_List(const std::string& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_List"), "List", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // Parsed into a local first, so that a list that cannot be used leaves the old text and
        // entries in place, still matching each other.
        std::vector<ScanEntry> parsed = parse(val);
        if (parsed.empty()) frame::raise(core->errorManager(), kNoScanList);
        clearScanEntries();
        scanEntries = std::move(parsed);
        list = val;
    });
}

std::int32_t ImpSwitchScan::get_Mode(std::int32_t& val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("get_Mode"), "Mode", kReadGuards);
    return frame::run(*core, kSpec, {}, [&] { val = mode; });
}

std::int32_t ImpSwitchScan::put_Mode(std::int32_t val) {
    static constexpr auto kSpec = frame::propertyForm(SCAN("put_Mode"), "Mode", kWriteGuards);
    return frame::run(*core, kSpec, {{"val", val}}, [&] {
        // The two constants are the ends of the accepted range, both included.
        if (val < kScanModeBreakBeforeMake || val > kScanModeNone)
            frame::raise(core->errorManager(), kBadMode);
        mode = val;
    });
}

std::int32_t ImpSwitchScan::get_NumberOfColumns(std::int32_t& val) {
    // No relay-mode guard here, unlike the settings above: the dimension needs just a connection.
    static constexpr frame::MethodSpec kSpec{SCAN("get_NumberOfColumns"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = numberOfColumns; });
}

std::int32_t ImpSwitchScan::get_NumberOfRows(std::int32_t& val) {
    static constexpr frame::MethodSpec kSpec{SCAN("get_NumberOfRows"), frame::kConnected};
    return frame::run(*core, kSpec, {}, [&] { val = numberOfRows; });
}
