#pragma once
// Where the session bridge gets the process's global interface table from.
#include "platform/ComPtr.h"
#include "platform/GlobalInterfaceTable.h"

namespace ivic {

using GlobalTableSource = HRESULT (*)(IGlobalInterfaceTable** table);

// The table, as creating the standard class gives it (made once and held for the process), or from
// the source put in its place (asked on every call).
HRESULT openGlobalTable(CComPtr<IGlobalInterfaceTable>& table);

// Puts another source in place and returns the one before; the platform's table never refuses a
// registration, so the bridge's handling of a table that does is reached only this way.
GlobalTableSource replaceGlobalTableSource(GlobalTableSource source);

} // namespace ivic
