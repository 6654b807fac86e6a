/*
 * Translates COM results to IVI-C statuses, and statuses to their texts, from one constant table
 * of rows. Two hash maps are derived from that table as the library loads, one keyed by HRESULT
 * and one by status, and the two lookup functions only read them afterwards, so lookups need no
 * lock. A second, short table adds results that share a status with a row, and so feeds the
 * HRESULT map alone. A result or status without an entry is an ordinary answer, an empty optional
 * or an empty text, and the choice of a fallback is left to the caller.
 */
#include "ivic/status/StatusTable.h"

#include <array>
#include <unordered_map>
#include <utility>

namespace ivic {
namespace {

// Marks a status that no COM result turns into. It has to be an empty optional and not 0, because
// 0 is S_OK, which has its own row further down. With 0 here, the first row so marked (0xBFFA000C)
// would claim S_OK in hresultMap before the "Success." row was reached, and success would be
// reported as "Attribute ID not recognized."
constexpr std::optional<HRESULT> kNoHResult = std::nullopt;

// clang-format off
constexpr std::array kRows = std::to_array<StatusRow>({
    {static_cast<ViStatus>(0xBFFA0000), hresultFromBits(0x80047000), "Failure cannot recover."},
    {static_cast<ViStatus>(0xBFFA0001), hresultFromBits(0x80047001), "Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
    {static_cast<ViStatus>(0xBFFA0002), hresultFromBits(0x80047002), "Cannot open file."},
    {static_cast<ViStatus>(0xBFFA0003), hresultFromBits(0x80047003), "Error reading file."},
    {static_cast<ViStatus>(0xBFFA0004), hresultFromBits(0x80047004), "Error writing file."},
    {static_cast<ViStatus>(0xBFFA000B), hresultFromBits(0x8004700B), "The pathname is invalid."},
    {static_cast<ViStatus>(0xBFFA0010), hresultFromBits(0x80047010), "Invalid value (%1) for method %2, parameter %3."},
    {static_cast<ViStatus>(0xBFFA0011), hresultFromBits(0x80047011), "Does not support this class-compliant feature: method %1"},
    {static_cast<ViStatus>(0xBFFA0012), hresultFromBits(0x80047012), "Does not support this class-compliant feature: property %1."},
    {static_cast<ViStatus>(0xBFFA0013), hresultFromBits(0x80047013), "Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for parameter %2 in method %3."},
    {static_cast<ViStatus>(0xBFFA001D), hresultFromBits(0x8004701D), "A connection to the instrument has not been established."},
    {static_cast<ViStatus>(0xBFFA0020), hresultFromBits(0x80047020), "Unknown channel name."},
    {static_cast<ViStatus>(0xBFFA0023), hresultFromBits(0x80047023), "Too many files are open."},
    {static_cast<ViStatus>(0xBFFA0044), hresultFromBits(0x80047044), "A channel name is required."},
    {static_cast<ViStatus>(0xBFFA0049), hresultFromBits(0x80047049), "The option string is missing an option name."},
    {static_cast<ViStatus>(0xBFFA004A), hresultFromBits(0x8004704A), "The option string is missing an option value."},
    {static_cast<ViStatus>(0xBFFA004B), hresultFromBits(0x8004704B), "The %1 name in the option string is unknown."},
    {static_cast<ViStatus>(0xBFFA004C), hresultFromBits(0x8004704C), "The %1 value in the option string is unknown."},
    {static_cast<ViStatus>(0xBFFA0056), hresultFromBits(0x80047056), "Could not allocate necessary memory."},
    {static_cast<ViStatus>(0xBFFA0057), hresultFromBits(0x80047057), "Operation in progress."},
    {static_cast<ViStatus>(0xBFFA0058), hresultFromBits(0x80047058), "Null pointer passed for method %1, parameter %2."},
    {static_cast<ViStatus>(0xBFFA0059), hresultFromBits(0x80047059), "Unexpected response from instrument."},
    {static_cast<ViStatus>(0xBFFA005B), hresultFromBits(0x8004705B), "File not found."},
    {static_cast<ViStatus>(0xBFFA005C), hresultFromBits(0x8004705C), "Invalid file format."},
    {static_cast<ViStatus>(0xBFFA005D), hresultFromBits(0x8004705D), "The instrument status is not available."},
    {static_cast<ViStatus>(0xBFFA005E), hresultFromBits(0x8004705E), "Instrument ID query failed."},
    {static_cast<ViStatus>(0xBFFA005F), hresultFromBits(0x8004705F), "Instrument reset failed."},
    {static_cast<ViStatus>(0xBFFA0060), hresultFromBits(0x80047060), "Unknown resource."},
    {static_cast<ViStatus>(0xBFFA0061), hresultFromBits(0x80047061), "The driver is already initialized."},
    {static_cast<ViStatus>(0xBFFA0062), hresultFromBits(0x80047062), "The simulation state cannot be changed."},
    {static_cast<ViStatus>(0xBFFA0063), hresultFromBits(0x80047063), "The number of levels in the selector is not valid for the %1 repeated capability."},
    {static_cast<ViStatus>(0xBFFA0064), hresultFromBits(0x80047064), "The range %1 is not valid for the repeated capability %2."},
    {static_cast<ViStatus>(0xBFFA0065), hresultFromBits(0x80047065), "Unknown name in selector."},
    {static_cast<ViStatus>(0xBFFA0066), hresultFromBits(0x80047066), "The repeated capability selector is badly-formed."},
    {static_cast<ViStatus>(0xBFFA0067), hresultFromBits(0x80047067), "Unknown physical repeated capability selector."},
    {static_cast<ViStatus>(0xBFFA1001), hresultFromBits(0x80041001), "The trigger source is not software trigger."},
    {static_cast<ViStatus>(0xBFFA2001), hresultFromBits(0x80042001), "Invalid path string."},
    {static_cast<ViStatus>(0xBFFA2002), hresultFromBits(0x80042002), "Invalid Scan List string."},
    {static_cast<ViStatus>(0xBFFA2003), hresultFromBits(0x80042003), "One of the channels is a configuration channel that is in use or is a common multiplexer channel that is in use."},
    {static_cast<ViStatus>(0xBFFA2004), hresultFromBits(0x80042004), "The scan list string is empty."},
    {static_cast<ViStatus>(0xBFFA2005), hresultFromBits(0x80042005), "The path string is empty."},
    {static_cast<ViStatus>(0xBFFA2006), hresultFromBits(0x80042006), "The switch module is currently in scanning mode, and the operation cannot be performed at this time."},
    {static_cast<ViStatus>(0xBFFA2007), hresultFromBits(0x80042007), "The switch module is not currently in scanning mode, and the operation cannot be performed at this time."},
    {static_cast<ViStatus>(0xBFFA2008), hresultFromBits(0x80042008), "No explicit path exists between the two channels."},
    {static_cast<ViStatus>(0xBFFA2009), hresultFromBits(0x80042009), "You cannot make an explicit connection to a configuration channel."},
    {static_cast<ViStatus>(0xBFFA200A), hresultFromBits(0x8004200A), "One of the non-terminal channels in the path is not a configuration channel."},
    {static_cast<ViStatus>(0xBFFA200B), hresultFromBits(0x8004200B), "You cannot make a connection between two different sources."},
    {static_cast<ViStatus>(0xBFFA200C), hresultFromBits(0x8004200C), "An explicit connection between the channels already exists."},
    {static_cast<ViStatus>(0xBFFA200D), hresultFromBits(0x8004200D), "A leg in the path does not begin with a channel name."},
    {static_cast<ViStatus>(0xBFFA200E), hresultFromBits(0x8004200E), "A leg in the path is missing the second channel."},
    {static_cast<ViStatus>(0xBFFA200F), hresultFromBits(0x8004200F), "The first and second channels in the leg are the same."},
    {static_cast<ViStatus>(0xBFFA2010), hresultFromBits(0x80042010), "A channel name is duplicated in the path string."},
    {static_cast<ViStatus>(0xBFFA2011), hresultFromBits(0x80042011), "No path was found between the two channels."},
    {static_cast<ViStatus>(0xBFFA2012), hresultFromBits(0x80042012), "The first channel of a leg in the path is not the same as the second channel in the previous leg."},
    {static_cast<ViStatus>(0xBFFA2013), hresultFromBits(0x80042013), "The path contains a leg with two channels that cannot be directly connected."},
    {static_cast<ViStatus>(0xBFFA2014), hresultFromBits(0x80042014), "A leg in the path contains two channels that are already directly connected."},
    {static_cast<ViStatus>(0xBFFA2015), hresultFromBits(0x80042015), "A channel cannot be connected to itself."},
    {static_cast<ViStatus>(0xBFFA2016), hresultFromBits(0x80042016), "Max time exceeded."},
    {static_cast<ViStatus>(0xBFFA4211), hresultFromBits(0x80044211), "Personality is not active."},
    {static_cast<ViStatus>(0xBFFA4212), hresultFromBits(0x80044212), "Personality is not installed."},
    {static_cast<ViStatus>(0xBFFA40FD), hresultFromBits(0x800440FD), "IO error: %1."},
    {static_cast<ViStatus>(0xBFFA40FE), hresultFromBits(0x800440FE), "IO timeout error: %1."},
    {static_cast<ViStatus>(0xBFFA4216), hresultFromBits(0x80044216), "Instrument model does not support this feature: %1."},
    {static_cast<ViStatus>(0xBFFA4218), hresultFromBits(0x80044218), "Error in call to wrapped driver: ViStatus = %1."},
    {static_cast<ViStatus>(0xBFFA4100), hresultFromBits(0x80044100), "The instrument's configuration for %1 has the value %2 - there is no class compliant representation for it."},
    {static_cast<ViStatus>(0xBFFA40FF), hresultFromBits(0x800440FF), "%1"},
    {static_cast<ViStatus>(0xBFFA000C), kNoHResult, "Attribute ID not recognized."},
    {static_cast<ViStatus>(0xBFFA0015), kNoHResult, "Wrong attribute accessor invoked for attribute type."},
    {static_cast<ViStatus>(0xBFFA000D), kNoHResult, "Attribute is read-only."},
    {static_cast<ViStatus>(0xBFFA000E), kNoHResult, "Attribute is write-only."},
    {static_cast<ViStatus>(0xBFFA1190), kNoHResult, "Invalid session handle."},
    {static_cast<ViStatus>(0xBFFA51A0), hresultFromBits(0x80044000), "An internal error has occurred: %s."},
    {static_cast<ViStatus>(0xBFFA51A1), hresultFromBits(0x80044010), "Streaming is already enabled. To change streaming parameters, disable streaming and then re-enable."},
    {static_cast<ViStatus>(0xBFFA51A2), hresultFromBits(0x80044011), "One or more errors have occurred in a separate driver thread. Check your error queue for details."},
    {static_cast<ViStatus>(0xBFFA51A3), hresultFromBits(0x80044018), "The current device configuration is beyond the capabilities of the instrument: %s"},
    {static_cast<ViStatus>(0xBFFA51A4), hresultFromBits(0x80044017), "The value of %s (%s) conflicts with the value of %s (%s)."},
    {static_cast<ViStatus>(0xBFFA51A6), hresultFromBits(0x80044005), "No items in error queue."},
    {static_cast<ViStatus>(0xBFFA51A7), hresultFromBits(0x8004400D), "The fifo experienced an overflow condition and acquisition has been halted."},
    {static_cast<ViStatus>(0xBFFA51A8), hresultFromBits(0x80044008), "Error while accessing nonvolatile storage."},
    {static_cast<ViStatus>(0xBFFA51A9), hresultFromBits(0x80044007), "Inconsistent file state."},
    {static_cast<ViStatus>(0xBFFA51AA), hresultFromBits(0x80044015), "The currently loaded calibration is invalid: %s."},
    {static_cast<ViStatus>(0xBFFA51AB), hresultFromBits(0x80044053), "Invalid log file access mode. Valid modes are 'w' for write, or 'a' for append."},
    {static_cast<ViStatus>(0xBFFA51AC), hresultFromBits(0x8004400E), "The device returned an invalid VRT data frame: %s"},
    {static_cast<ViStatus>(0xBFFA51AD), hresultFromBits(0x80044052), "Log file already open."},
    {static_cast<ViStatus>(0xBFFA51AE), hresultFromBits(0x80044006), "Maximum size exceeded."},
    {static_cast<ViStatus>(0xBFFA51AF), hresultFromBits(0x80044013), "Instrument model does not support this feature."},
    {static_cast<ViStatus>(0xBFFA51B0), hresultFromBits(0x80044001), "A network error has occurred: %s."},
    {static_cast<ViStatus>(0xBFFA51B1), hresultFromBits(0x80044051), "No modules initialized."},
    {static_cast<ViStatus>(0xBFFA51B2), hresultFromBits(0x80044014), "The operation is only valid when streaming is enabled."},
    {static_cast<ViStatus>(0xBFFA51B4), hresultFromBits(0x80044009), "Calibration is currently in progress."},
    {static_cast<ViStatus>(0xBFFA51B5), hresultFromBits(0x8004400A), "Operation cannot be completed while an acquisition is in progress."},
    {static_cast<ViStatus>(0xBFFA51B6), hresultFromBits(0x80044016), "This operation cannot be completed when connected to multiple plug-in modules."},
    {static_cast<ViStatus>(0xBFFA51B7), hresultFromBits(0x80044002), "The repeated capability identifier %s already exists."},
    {static_cast<ViStatus>(0xBFFA51B8), hresultFromBits(0x80044054), "The specified module does not exist at the specified slot."},
    {static_cast<ViStatus>(0xBFFA51B9), hresultFromBits(0x8004400F), "Start is required to gather data but has not occurred."},
    {static_cast<ViStatus>(0xBFFA51BA), hresultFromBits(0x8004400C), "SendSoftStart can only be used when the Start source is software."},
    {static_cast<ViStatus>(0xBFFA51BB), hresultFromBits(0x80044012), "SendSoftSync can only be used when the Sync source is software."},
    {static_cast<ViStatus>(0xBFFA51BC), hresultFromBits(0x80044019), "An error has occurred during synchronization: %s"},
    {static_cast<ViStatus>(0xBFFA51BD), hresultFromBits(0x8004400B), "I/O error writing to TEDS one-wire device controller: %s."},
    {static_cast<ViStatus>(0xBFFA51BE), hresultFromBits(0x80044003), "Timeout exceeded."},
    {static_cast<ViStatus>(0xBFFA51BF), hresultFromBits(0x80044004), "Upgrade failed."},
    {static_cast<ViStatus>(0xBFFA51C0), hresultFromBits(0x80044050), "Virtual instrument not consistent across slots."},
    {static_cast<ViStatus>(0xBFFA4401), hresultFromBits(0x80044401), "The specified channels are from different plug-in modules."},
    {static_cast<ViStatus>(0xBFFA4402), hresultFromBits(0x80044402), "The specified setPath string is discontinuous."},
    {static_cast<ViStatus>(0xBFFA4403), hresultFromBits(0x80044403), "Unknown slot number."},
    {static_cast<ViStatus>(0xBFFA4404), hresultFromBits(0x80044404), "Internal error occurred while processing scanlist."},
    {static_cast<ViStatus>(0xBFFA4405), hresultFromBits(0x80044405), "The specified channel is not a source."},
    {static_cast<ViStatus>(0xBFFA4406), hresultFromBits(0x80044406), "Unknown channel specified for channel one."},
    {static_cast<ViStatus>(0xBFFA4407), hresultFromBits(0x80044407), "Unknown channel specified for channel two."},
    {static_cast<ViStatus>(0xBFFA4408), hresultFromBits(0x80044408), "Relay(s) currently in use."},
    {static_cast<ViStatus>(0xBFFA4409), hresultFromBits(0x80044409), "Cannot disconnect a channel or relay from itself"},
    {static_cast<ViStatus>(0xBFFA440A), hresultFromBits(0x8004440A), "Invalid coil value."},
    {static_cast<ViStatus>(0xBFFA440C), hresultFromBits(0x8004440C), "Unknown exclude list."},
    {static_cast<ViStatus>(0xBFFA440D), hresultFromBits(0x8004440D), "Duplicate exclude list name. Another exclude list entry is identified by the specified name."},
    {static_cast<ViStatus>(0xBFFA440E), hresultFromBits(0x8004440E), "Exclude list violated."},
    {static_cast<ViStatus>(0xBFFA4410), hresultFromBits(0x80044410), "Internal driver data structure corruption."},
    {static_cast<ViStatus>(0xBFFA4411), hresultFromBits(0x80044411), "Resource conflict exists."},
    {static_cast<ViStatus>(0xBFFA4412), hresultFromBits(0x80044412), "Invalid switch path."},
    {static_cast<ViStatus>(0xBFFA4413), hresultFromBits(0x80044413), "Invalid boolean value."},
    {static_cast<ViStatus>(0xBFFA4414), hresultFromBits(0x80044414), "Communication error."},
    {static_cast<ViStatus>(0xBFFA4415), hresultFromBits(0x80044415), "Error occurred while parsing the switch path string."},
    {static_cast<ViStatus>(0xBFFA4416), hresultFromBits(0x80044416), "Channel wire modes do not match."},
    {static_cast<ViStatus>(0xBFFA4417), hresultFromBits(0x80044417), "Unknown relay name."},
    {static_cast<ViStatus>(0xBFFA4418), hresultFromBits(0x80044418), "Source channels list violated."},
    {static_cast<ViStatus>(0xBFFA4419), hresultFromBits(0x80044419), "Cannot toggle relay."},
    {static_cast<ViStatus>(0xBFFA441A), hresultFromBits(0x8004441A), "FPGA commanded drive state does not match with confidence readback."},
    {static_cast<ViStatus>(0xBFFA441B), hresultFromBits(0x8004441B), "Unknown bit pattern set."},
    {static_cast<ViStatus>(0xBFFA441C), hresultFromBits(0x8004441C), "Cannot query relay state."},
    {static_cast<ViStatus>(0xBFFA441D), hresultFromBits(0x8004441D), "Cannot query odometer of a relay that is controlled by multiple coils."},
    {static_cast<ViStatus>(0xBFFA441E), hresultFromBits(0x8004441E), "Cannot execute scanlist because a relay in the scanlist cannot perform MBB."},
    {static_cast<ViStatus>(0xBFFA4420), hresultFromBits(0x80044420), "Interface not available in this mode."},
    {static_cast<ViStatus>(0xBFFA4421), hresultFromBits(0x80044421), "Internal driver null pointer detected."},
    {static_cast<ViStatus>(0xBFFA4422), hresultFromBits(0x80044422), "Device configuration file malformed. %s"},
    {static_cast<ViStatus>(0xBFFA4423), hresultFromBits(0x80044423), "Device configuration file not available."},
    {static_cast<ViStatus>(0xBFFA4424), hresultFromBits(0x80044424), "Must specify slot number(s) when simulating."},
    {static_cast<ViStatus>(0xBFFA4425), hresultFromBits(0x80044425), "Simulation environment variable not found."},
    {static_cast<ViStatus>(0xBFFA4426), hresultFromBits(0x80044426), "Unknown module type. Must specify module name when simulating."},
    {static_cast<ViStatus>(0xBFFA51C1), hresultFromBits(0x8004401A), "Error writing file: %s"},
    {static_cast<ViStatus>(0xBFFA51C2), hresultFromBits(0x8004401B), "Operation not allowed when DataReaderEnabled is set to False: %s"},
    {static_cast<ViStatus>(0x00000000), hresultFromBits(0x00000000), "Success."},
    {static_cast<ViStatus>(0x3FFA0065), hresultFromBits(0x00047065), "ID Query is not supported by this instrument."},
    {static_cast<ViStatus>(0x3FFA0066), hresultFromBits(0x00047066), "Reset is not supported by this instrument."},
    {static_cast<ViStatus>(0x3FFA0067), hresultFromBits(0x00047067), "Self test is not supported by this instrument."},
    {static_cast<ViStatus>(0x3FFA0068), hresultFromBits(0x00047068), "Error query is not supported by this instrument."},
    {static_cast<ViStatus>(0x3FFA0069), hresultFromBits(0x00047069), "Firmware revision query is not supported by this instrument."},
    {static_cast<ViStatus>(0x3FFA2001), hresultFromBits(0x00042001), "Some connections remain after disconnecting."},
    {static_cast<ViStatus>(0x3FFA2002), hresultFromBits(0x00042002), "The channels are implicitly connected."},
});
// clang-format on

// The core's refusals of a scan setting it cannot take (a negative delay, a mode outside the
// product's three): values, like the enumeration values the class face refuses with 0xBFFA0013, and
// answered with that status, so that a C caller meets an IVI status and the core's text rather than
// the generic failure. They add to the rows above and give no status a second text.
constexpr std::pair<HRESULT, ViStatus> kValueRefusals[] = {
    {hresultFromBits(0x80018003), static_cast<ViStatus>(0xBFFA0013)}, // "Scan Delay exceeds ..."
    {hresultFromBits(0x80018004), static_cast<ViStatus>(0xBFFA0013)}, // "Scan Mode specified is invalid."
};

// Both maps are built once, while the library loads (see below).
const std::unordered_map<HRESULT, ViStatus>& hresultMap() {
    // The lambda runs on the first call and its result initialises the static; a second thread
    // arriving meanwhile waits until the map is complete. mapsMadeAtLoad makes that call during
    // this file's static initialisation. An initialiser in another file that asks earlier still
    // gets a full map, because kRows and kValueRefusals are compile-time constants and wait for no
    // initialiser of their own.
    static const auto map = [] {
        std::unordered_map<HRESULT, ViStatus> m;
        // Rows without an HRESULT are passed over, since reading an empty optional is undefined,
        // so no COM result leads to their statuses. emplace leaves an existing key alone: if two
        // rows named one HRESULT, the earlier would decide and the later would be dropped without
        // a sign. The pairs are written out because the codes follow no single formula: 0xBFFA0010
        // goes with 0x80047010, but 0xBFFA1001 with 0x80041001 and 0xBFFA51A1 with 0x80044010.
        for (const StatusRow& row : kRows)
            if (row.hresult) m.emplace(*row.hresult, row.status);
        // These come after the rows, so a row would win if it ever named the same HRESULT. They
        // make the mapping many to one: 0x80047013, 0x80018003 and 0x80018004 all become
        // 0xBFFA0013, so a status does not tell which result it came from.
        for (const auto& [hresult, status] : kValueRefusals)
            m.emplace(hresult, status);
        return m;
    }();
    // The map is const from here on, so a new mapping has to be added as a row or as a value
    // refusal, not inserted at run time. The reference stays good until the static is destroyed,
    // at process exit or when the library is unloaded.
    return map;
}

// Takes every row, with or without an HRESULT, since a status raised only by this layer needs its
// text too. kValueRefusals has no part in it: both of its results map to 0xBFFA0013, which already
// has the text of its row.
const std::unordered_map<ViStatus, const char*>& messageMap() {
    // Made on the first call in the same way as hresultMap. Having it ready before it is needed
    // matters most for 0xBFFA0056, "Could not allocate necessary memory.": once the map exists,
    // finding that text allocates nothing.
    static const auto map = [] {
        // The values are the addresses of the string literals in kRows, so no text is copied, and
        // a pointer taken from the map lasts as long as the library stays loaded.
        std::unordered_map<ViStatus, const char*> m;
        // The first row of a status supplies its text. A second row with the same status and
        // another HRESULT would still add its mapping in hresultMap, but its text would be ignored
        // here; a further HRESULT for an existing status fits kValueRefusals, which has no text to
        // lose.
        for (const StatusRow& row : kRows)
            m.emplace(row.status, row.text);
        return m;
    }();
    return map;
}

// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool mapsMadeAtLoad = (hresultMap(), messageMap(), true);

} // namespace

// Gives a view of kRows, not a copy. The array has static storage and is initialised at compile
// time, so the view can be used even from another file's static initialiser. It does not show
// kValueRefusals: a walk over the rows finds 0xBFFA0013 beside 0x80047013 only. Five rows have no
// HRESULT, so a reader has to test that field before using its value.
std::span<const StatusRow> statusRows() {
    // The length comes from the array's type, and to_array deduces that from the list, so adding
    // or removing a row needs no count changed.
    return kRows;
}

// Matches the whole value, with no regard to severity or facility as such: 0x80047065 gives the
// error 0xBFFA0065, while 0x00047065, which differs in the top bit alone, gives the warning
// 0x3FFA0065. S_OK has a row, so it comes back as an optional that holds 0. A caller therefore has
// to test whether the optional has a value, not whether the status is zero.
std::optional<ViStatus> statusForHResult(HRESULT hr) {
    // The reference is needed: plain auto would copy the whole map on each call, with allocations
    // that could fail while an error is being reported.
    const auto& map = hresultMap();
    // One search serves both the test and the read. For example, 0x80047020 is found from its row
    // and gives 0xBFFA0020, and 0x80018004 is found from kValueRefusals and gives 0xBFFA0013.
    if (auto it = map.find(hr); it != map.end()) return it->second;
    // S_FALSE (1) ends here although it is a success code, and so does E_OUTOFMEMORY (0x8007000E),
    // because the row of 0xBFFA0056 is tied to 0x80047056 alone. kGenericFailure is not put in its
    // place here, so that the caller can tell an unmapped result from a mapped one.
    return std::nullopt;
}

// Hands out the text as the row has it: 0xBFFA0010 gives "Invalid value (%1) for method %2,
// parameter %3." with its inserts still in place. Such a text has to be filled before it is shown,
// and one with "%s", as for 0xBFFA51A0, must not be used as a printf format without the matching
// arguments. The pointer is to a literal, which the caller neither frees nor changes.
const char* statusMessage(ViStatus status) {
    const auto& map = messageMap();
    // A search with find leaves the map as it is. operator[] would add an entry for an unknown
    // status, and a const map does not offer it.
    auto it = map.find(status);
    // No row has an empty text, so "" means that the status has no row; kGenericFailure
    // (0x80000000) is one such status. Because the answer is not null even then, a caller can
    // build a std::string from it or test its first character directly.
    return it == map.end() ? "" : it->second;
}

} // namespace ivic
