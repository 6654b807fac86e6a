/*
 * Turns a numeric attribute ID into the accessors that read and write that attribute. The rows are
 * plain data: macros instantiate an accessor template for one COM property and pair it with what
 * the row applies to. The row list is built once and kept, and a hash index then points into it,
 * so a look-up runs from findAttribute through the index to an entry, or to null for an unknown
 * ID. The list must be complete before the index is built and must not change afterwards, because
 * the index holds addresses of its entries.
 */
#include "ivic/attributes/AttributeTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ivic/attributes/AttributeAccessors.h"

namespace ivic {
namespace {

using namespace attr;

// Row builders. The macros only spell the member names once; each row is still plain data.
template <class C> AttributeEntry ro(ViStatus (*get)(ViSession, ViConstString, C*)) {
    // The null setter is what marks a row as read-only, so whoever uses an entry must test the
    // setter before calling it.
    return AttributeAccess<C>{get, nullptr};
}
// Both pointers name the same C, so a getter and a setter of different value types do not compile.
template <class C>
AttributeEntry rw(ViStatus (*get)(ViSession, ViConstString, C*),
                  ViStatus (*set)(ViSession, ViConstString, C)) {
    return AttributeAccess<C>{get, set};
}
// Strings need their own entry form because the getter takes a buffer and its size instead of a
// value pointer. Leaving out the setter makes the row read-only.
AttributeEntry str(ViStatus (*get)(ViSession, ViConstString, ViInt32, ViChar*),
                   ViStatus (*set)(ViSession, ViConstString, ViConstString) = nullptr) {
    return StringAccess{get, set};
}

// Each macro gives a row's entry and what it applies to, both from the same accessor arguments.
// A property of an interface of the driver object.
#define ON_SESSION appliesToOf<Reach::Session>
// For rows that also work with VI_NULL as the session; their accessor then uses a fresh driver
// object.
#define ON_ANY_SESSION appliesToOf<Reach::AnySession>
// The expansion holds a top-level comma and so fills two members of a row. GET(CPath, ViBoolean,
// IsDebounced) gives ro<ViBoolean> over plainGet with &CPath::get_IsDebounced, then the session
// reach.
#define GET(I, C, P) ro<C>(&plainGet<I, C, &I::get_##P>), ON_SESSION
// The reach is stated twice, once for the accessor and once for the row, and the two must agree: a
// row declared for any session whose accessor insists on one would fail for VI_NULL.
#define GET_ANY(I, C, P) ro<C>(&plainGet<I, C, &I::get_##P, Reach::AnySession>), ON_ANY_SESSION
#define GET_SET(I, C, P) rw<C>(&plainGet<I, C, &I::get_##P>, &plainSet<I, C, &I::put_##P>), ON_SESSION
// RULE is the bare name of a StringResult enumerator. With ComFirst a warning from the COM call is
// returned even if the copy has a result of its own; with CopyUnlessFailed the copy's result
// replaces that warning.
#define STR(I, P, RULE) str(&stringGet<I, &I::get_##P, StringResult::RULE>), ON_SESSION
#define STR_ANY(I, P)                                                                                        \
    str(&stringGet<I, &I::get_##P, StringResult::ComFirst, Reach::AnySession>), ON_ANY_SESSION
// The rule is fixed to CopyUnlessFailed; both rows that use this macro are scan lists.
#define STR_SET(I, P)                                                                                        \
    str(&stringGet<I, &I::get_##P, StringResult::CopyUnlessFailed>, &stringSet<I, &I::put_##P>), ON_SESSION
// A property of the items a selector names: collection interface, item interface.
#define ITEM_GET(COL, ITEM, C, P) ro<C>(&repCapGet<COL, ITEM, C, &ITEM::get_##P>), ItemsOf<COL>::value
// Reading and writing treat a selector differently: with three channels named, the getter returns
// the first one's value, while the setter writes all three in order unless one fails.
#define ITEM_GET_SET(COL, ITEM, C, P)                                                                        \
    rw<C>(&repCapGet<COL, ITEM, C, &ITEM::get_##P>, &repCapSet<COL, ITEM, C, &ITEM::put_##P>),               \
        ItemsOf<COL>::value

using Op = IIviDriverOperation;
using Id = IIviDriverIdentity;
using CPath = IIviSwtchPath;
using CScan = IIviSwtchScan;
using PPath = IZeltoSwitchPath;
using PScan = IZeltoSwitchScan;
using Spec = IZeltoSwitchInstrumentSpecific;
using SelfTest = IZeltoSwitchInstrumentSpecificSelfTest;
using FPOpen = IZeltoSwitchInstrumentSpecificFPOpen;
using Channels = IIviSwtchChannels;
using CChan = IIviSwtchChannel;
using CChar = IIviSwtchCharacteristics;
using PChan = IZeltoSwitchChannel;
using PChar = IZeltoSwitchCharacteristics;
using Atts = IZeltoSwitchAttenuators;
using Att = IZeltoSwitchAttenuator;
using Pios = IZeltoSwitchParallelIOs;
using Pio = IZeltoSwitchParallelIO;

// The order of the rows does not affect look-ups as long as the IDs differ. Class and product rows
// may share a property name, such as Mode in 1250021 and 1150060, but reach different interfaces.
std::vector<AttributeRow> buildRows() {
    // clang-format off
    return {
        // IVI inherent
        {1050002, GET_SET(Op, ViBoolean, RangeCheck)},
        {1050003, rw<ViBoolean>(&nullCheckedAfterGet<Op, ViBoolean, &Op::get_QueryInstrumentStatus>,
                                &plainSet<Op, ViBoolean, &Op::put_QueryInstrumentStatus>), ON_SESSION},
        {1050004, GET_SET(Op, ViBoolean, Cache)},
        {1050005, GET_SET(Op, ViBoolean, Simulate)},
        {1050006, GET_SET(Op, ViBoolean, RecordCoercions)},
        {1050007, STR(Op, DriverSetup, ComFirst)},
        {1050021, GET_SET(Op, ViBoolean, InterchangeCheck)},
        {1050203, GET(IZeltoSwitchChannels, ViInt32, Count)},
        {1050302, str(&prefixGet), prefixAppliesTo},
        {1050304, STR(Op, IoResourceDescriptor, ComFirst)},
        {1050305, STR(Op, LogicalName, ComFirst)},
        {1050327, STR_ANY(Id, SupportedInstrumentModels)},
        {1050401, STR_ANY(Id, GroupCapabilities)},
        {1050510, STR(Id, InstrumentFirmwareRevision, ComFirst)},
        {1050511, STR(Id, InstrumentManufacturer, ComFirst)},
        {1050512, STR(Id, InstrumentModel, ComFirst)},
        {1050513, STR_ANY(Id, Vendor)},
        {1050514, STR_ANY(Id, Description)},
        {1050515, GET_ANY(Id, ViInt32, SpecificationMajorVersion)},
        {1050516, GET_ANY(Id, ViInt32, SpecificationMinorVersion)},
        {1050551, STR_ANY(Id, Revision)},
        // switch class: class enumeration values
        {1250001, ITEM_GET_SET(Channels, CChan, ViBoolean, IsSourceChannel)},
        {1250002, GET(CPath, ViBoolean, IsDebounced)},
        {1250003, ITEM_GET_SET(Channels, CChan, ViBoolean, IsConfigurationChannel)},
        {1250004, ITEM_GET(Channels, CChar, ViReal64, SettlingTime)},
        {1250005, ITEM_GET(Channels, CChar, ViReal64, Bandwidth)},
        {1250006, ITEM_GET(Channels, CChar, ViReal64, DCVoltageMax)},
        {1250007, ITEM_GET(Channels, CChar, ViReal64, ACVoltageMax)},
        {1250008, ITEM_GET(Channels, CChar, ViReal64, DCCurrentSwitchingMax)},
        {1250009, ITEM_GET(Channels, CChar, ViReal64, ACCurrentSwitchingMax)},
        {1250010, ITEM_GET(Channels, CChar, ViReal64, DCCurrentCarryMax)},
        {1250011, ITEM_GET(Channels, CChar, ViReal64, ACCurrentCarryMax)},
        {1250012, ITEM_GET(Channels, CChar, ViReal64, DCPowerSwitchingMax)},
        {1250013, ITEM_GET(Channels, CChar, ViReal64, ACPowerSwitchingMax)},
        {1250014, ITEM_GET(Channels, CChar, ViReal64, DCPowerCarryMax)},
        {1250015, ITEM_GET(Channels, CChar, ViReal64, ACPowerCarryMax)},
        {1250016, ITEM_GET(Channels, CChar, ViReal64, Impedance)},
        {1250017, ITEM_GET(Channels, CChar, ViInt32, WireMode)},
        {1250018, GET(CScan, ViInt32, NumberOfRows)},
        {1250019, GET(CScan, ViInt32, NumberOfColumns)},
        {1250020, STR_SET(CScan, List)},
        {1250021, GET_SET(CScan, ViInt32, Mode)},
        {1250022, GET_SET(CScan, ViInt32, Input)},
        {1250023, GET_SET(CScan, ViInt32, AdvancedOutput)},
        {1250024, GET(CScan, ViBoolean, IsScanning)},
        {1250025, GET_SET(CScan, ViReal64, Delay)},
        {1250026, GET_SET(CScan, ViBoolean, Continuous)},
        // product: product enumeration values
        {1150023, GET_SET(PScan, ViInt32, AdvancedOutput)},
        {1150025, GET_SET(PScan, ViInt32, Input)},
        {1150030, ITEM_GET_SET(Pios, Pio, ViInt32, OutputEnableMask)},
        {1150031, ITEM_GET_SET(Pios, Pio, ViInt32, Data)},
        {1150033, STR(Spec, ListOfChannels, CopyUnlessFailed)},
        {1150034, STR(Spec, ListOfParallelIOs, CopyUnlessFailed)},
        {1150035, STR(Spec, ListOfAttenuators, CopyUnlessFailed)},
        {1150036, ITEM_GET_SET(Atts, Att, ViReal64, Setting)},
        {1150037, GET_SET(Spec, ViBoolean, VerifyRelayState)},
        {1150038, STR(Spec, SerialNumber, CopyUnlessFailed)},
        {1150039, ITEM_GET(Channels, PChar, ViReal64, ACCurrentCarryMax)},
        {1150040, ITEM_GET(Channels, PChar, ViInt32, WireMode)},
        {1150041, ITEM_GET(Channels, PChar, ViReal64, ACCurrentSwitchingMax)},
        {1150042, ITEM_GET(Channels, PChar, ViReal64, ACPowerCarryMax)},
        {1150043, ITEM_GET(Channels, PChar, ViReal64, ACPowerSwitchingMax)},
        {1150044, ITEM_GET(Channels, PChar, ViReal64, ACVoltageMax)},
        {1150045, ITEM_GET(Channels, PChar, ViReal64, Bandwidth)},
        {1150046, ITEM_GET(Channels, PChar, ViReal64, DCCurrentCarryMax)},
        {1150047, ITEM_GET(Channels, PChar, ViReal64, DCCurrentSwitchingMax)},
        {1150048, ITEM_GET(Channels, PChar, ViReal64, DCPowerCarryMax)},
        {1150049, ITEM_GET(Channels, PChar, ViReal64, DCVoltageMax)},
        {1150050, ITEM_GET(Channels, PChar, ViReal64, DCPowerSwitchingMax)},
        {1150051, ITEM_GET(Channels, PChar, ViReal64, Impedance)},
        {1150052, ITEM_GET(Channels, PChar, ViReal64, SettlingTime)},
        {1150053, ITEM_GET_SET(Channels, PChan, ViBoolean, IsConfigurationChannel)},
        {1150054, ITEM_GET_SET(Channels, PChan, ViBoolean, IsSourceChannel)},
        {1150055, GET(PPath, ViBoolean, IsDebounced)},
        {1150056, GET_SET(PScan, ViBoolean, Continuous)},
        {1150057, GET_SET(PScan, ViReal64, Delay)},
        {1150058, GET(PScan, ViBoolean, IsScanning)},
        {1150059, STR_SET(PScan, List)},
        {1150060, GET_SET(PScan, ViInt32, Mode)},
        {1150061, GET(PScan, ViInt32, NumberOfColumns)},
        {1150062, GET(PScan, ViInt32, NumberOfRows)},
        {1151000, GET(Pios, ViInt32, Count)},
        {1151001, GET(Atts, ViInt32, Count)},
        {1151002, STR(Spec, ListOfRelays, CopyUnlessFailed)},
        {1151003, STR(SelfTest, Report, CopyUnlessFailed)},
        {1151004, STR(Spec, InstrumentHardwareRevision, CopyUnlessFailed)},
        {1151005, GET_SET(FPOpen, ViBoolean, Enabled)},
        {1151006, GET_SET(FPOpen, ViInt32, Detection)},
        {1151007, GET(FPOpen, ViInt32, CurrentStatus)},
        {1151008, GET(FPOpen, ViInt32, LatchedStatus)},
    };
    // clang-format on
}

} // namespace

const std::vector<AttributeRow>& attributeRows() {
    // A function-local static is built on first use, so the index can ask for the rows during
    // library load without depending on initialisation order. Being const, the vector never
    // reallocates and its entry addresses stay valid.
    static const std::vector<AttributeRow> rows = buildRows();
    return rows;
}

namespace {

// The IDs in a small open-addressed table: a look-up is a multiplication, a shift and a compare or
// two, with no division and no pointer chase.
class AttributeIndex {
public:
    AttributeIndex() {
        // At most half the slots may be filled. The 90 rows need 180 of 256, which passes; 129
        // rows would need 258 and throw. As the index is made during load, that exception would
        // end the process there, not at some later look-up.
        if (attributeRows().size() * 2 > kSlots) throw std::length_error("the attribute index is too small");
        for (const AttributeRow& row : attributeRows()) {
            std::size_t at = slotOf(row.id);
            // Probing starts at the ID's home slot and moves on past slots held by other IDs. It
            // stops at a free slot or at the same ID.
            while (slots_[at].entry != nullptr && slots_[at].id != row.id)
                at = (at + 1) % kSlots;
            if (slots_[at].entry == nullptr) slots_[at] = {row.id, &row.entry}; // the first row of an ID wins
        }
    }
    const AttributeEntry* find(ViAttr id) const {
        // The loop has no bound of its own. It ends because the constructor leaves at least half
        // the slots empty, and the modulo wraps the search from slot 255 to 0.
        for (std::size_t at = slotOf(id);; at = (at + 1) % kSlots) {
            const Slot& slot = slots_[at];
            // An empty slot proves the ID is absent: insertion followed the same probe order and
            // would have used this slot, and nothing is ever removed.
            if (slot.entry == nullptr) return nullptr;
            if (slot.id == id) return slot.entry;
        }
    }

private:
    static constexpr std::size_t kBits = 8;
    // The slot count must stay a power of two tied to kBits, since slotOf yields exactly kBits
    // bits. To make room for more rows, raise kBits and both follow.
    static constexpr std::size_t kSlots = std::size_t{1} << kBits; // well over twice the rows
    static std::size_t slotOf(ViAttr id) {
        // The unsigned product wraps at 32 bits and its top 8 bits become the slot, 0 to 255.
        // Neighbouring IDs land far apart: 1050002 starts at slot 236 and 1050003 at 138.
        return (static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> (32 - kBits);
    }
    // The ID is kept beside the pointer so that a mismatch is found without following it. A null
    // entry, not an ID of 0, marks a free slot.
    struct Slot {
        ViAttr id = 0;
        const AttributeEntry* entry = nullptr;
    };
    // The braces clear every slot before the constructor runs, which its search for a free slot
    // depends on.
    std::array<Slot, kSlots> slots_{};
};

const AttributeIndex& attributeIndex() {
    static const AttributeIndex index;
    return index;
}

// Made while the library loads (see platform/ForkGuard.h).
[[maybe_unused]] const bool indexMadeAtLoad = (attributeIndex(), true);

} // namespace

// The result points into the static row list: the caller does not own it and must check it for
// null.
const AttributeEntry* findAttribute(ViAttr id) {
    return attributeIndex().find(id);
}

} // namespace ivic
