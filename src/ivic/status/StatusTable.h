#pragma once
// The two fixed tables between COM results and IVI-C statuses: which HRESULT becomes which
// status, and the IVI-C layer's own text of each status.
#include <optional>
#include <span>

#include "ZeltoSwitch.h"
#include "platform/HResult.h"

namespace ivic {

// The failure for every non-zero HRESULT that has no IVI status of its own.
constexpr ViStatus kGenericFailure = static_cast<ViStatus>(0x80000000);
// The driver's own statuses for a failure that reaches the C face as an exception.
constexpr ViStatus kOutOfMemory = static_cast<ViStatus>(0xBFFA0056);
constexpr ViStatus kInternalError = static_cast<ViStatus>(0xBFFA51A0);

struct StatusRow {
    ViStatus status;
    std::optional<HRESULT> hresult; // none for the statuses only this layer raises
    const char* text;               // inserts ("%1", "%s") stay unfilled
};

// Every row, in table order.
std::span<const StatusRow> statusRows();

// The status an HRESULT maps to; none for S_OK's siblings and every HRESULT without a row.
std::optional<ViStatus> statusForHResult(HRESULT hr);

// The text of a status; "" when the table has no row for it.
const char* statusMessage(ViStatus status);

} // namespace ivic
