/*
 * Supplies the last step before Publish: looks up the id's code and help context and fills the
 * error details with them.
 */
#include "framework/errors/CZeltoSwitchErrorReporter.h"

#include "framework/errors/MessageTable.h"
#include "platform/Utf.h"

namespace framework {

HRESULT CZeltoSwitchErrorReporter::RaiseErrorOf(int id, const std::string& text, const CMethodKey* call) {
    const MessageEntry* entry = findMessage(id);
    ErrorDetails details;
    // An entry's code may be 0; Publish replaces it.
    details.hr = entry ? entry->hr : E_UNEXPECTED;
    details.description = text;
    details.call = call;
    details.helpFile = kHelpFile;
    // Id 120 gets context 600, id 45 gets 0, and with 0 Publish leaves the help file out although
    // it is filled in above.
    details.helpContext = entry ? helpContextOf(id) : 0;
    return Publish(details);
}

HRESULT CZeltoSwitchErrorReporter::ReportInvalidValue(const S& method, const S& parameter,
                                                      const std::u16string& value, const S& extra) {
    return ReportInvalidValue(method, parameter, utf16ToUtf8(value), extra);
}

} // namespace framework
