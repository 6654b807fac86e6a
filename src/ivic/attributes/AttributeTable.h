#pragma once
// The attribute table: one row per attribute ID with its value type, its getter and setter
// (none for a read-only attribute) and what it applies to. The exported Get/Set functions walk it;
// the attribute list for users is printed from it.
#include <variant>
#include <vector>

#include "ZeltoSwitch.h"

namespace ivic {

template <class C> struct AttributeAccess {
    ViStatus (*get)(ViSession, ViConstString, C*) = nullptr;
    ViStatus (*set)(ViSession, ViConstString, C) = nullptr;
};

struct StringAccess {
    ViStatus (*get)(ViSession, ViConstString, ViInt32, ViChar*) = nullptr;
    ViStatus (*set)(ViSession, ViConstString, ViConstString) = nullptr;
};

// The alternatives stand in the order of the type codes 1 to 6.
using AttributeEntry =
    std::variant<AttributeAccess<ViInt32>, AttributeAccess<ViInt64>, AttributeAccess<ViReal64>,
                 AttributeAccess<ViBoolean>, AttributeAccess<ViSession>, StringAccess>;

// What an attribute reads or writes: the session's driver object, or the items a selector names.
enum class AppliesTo {
    Session,    // the selector is ignored
    AnySession, // likewise; for VI_NULL it asks a driver object that is not initialised
    Channel,
    Attenuator,
    ParallelIO
};

struct AttributeRow {
    ViAttr id;
    AttributeEntry entry;
    AppliesTo appliesTo; // taken from the accessor the row is built with, never written by hand
};

// Type code of an entry: 1 ViInt32, 2 ViInt64, 3 ViReal64, 4 ViBoolean, 5 ViSession, 6 ViString.
inline ViInt32 attributeTypeCode(const AttributeEntry& entry) {
    return static_cast<ViInt32>(entry.index()) + 1;
}

// Every row; the table is built once, while the library loads.
const std::vector<AttributeRow>& attributeRows();

// The entry of an ID, or null.
const AttributeEntry* findAttribute(ViAttr id);

} // namespace ivic
